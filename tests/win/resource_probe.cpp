// Reads an executable's resources back as Windows' shell reads them and
// compares them with what is expected. Status 0 when everything matches.
//
//   resource_probe FILE string ID TEXT          string ID of the string table
//   resource_probe FILE icon SIZE,SIZE,...      icon group 1: the sizes of its images
//                                               (256 is stored as 0), and icon 1
//                                               loads at 16 and 32 pixels
//   resource_probe FILE version X.Y.Z NAME=VALUE...
//                                               VERSIONINFO: the fixed file and product
//                                               versions, and the U.S. English strings
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The length -1 makes the first call count the terminator too: "abc" gives 4, so the string gets 3
// characters and the second call's terminator lands on the string's own. Empty text gives 1 and a
// failed conversion 0; both return an empty string without the second call.
std::wstring Wide(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(size > 0 ? size - 1 : 0, L'\0');
  if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
  return out;
}

// Each unit outside ASCII becomes '?', so an expected text matches such a character only by having
// '?' in its place.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Returns 0 or 1, not a bool, so that callers can add the results up as a count of failures. What
// was seen is printed even when it matches.
int Compare(const char* what, const std::string& seen, const std::string& expected) {
  std::printf("%s: \"%s\"\n", what, seen.c_str());
  if (seen == expected) return 0;
  std::fprintf(stderr, "resource_probe: %s: expected \"%s\"\n", what, expected.c_str());
  return 1;
}

int CheckString(HMODULE module, int argc, char** argv) {
  if (argc != 5) return 2;
  const UINT id = static_cast<UINT>(std::strtoul(argv[3], nullptr, 10));
  wchar_t text[256] = L"";
  // The length leaves out the terminator and is 0 when the string does not exist, so a missing
  // string is compared as empty text. Text beyond 255 characters is cut to fit the buffer.
  const int length = LoadStringW(module, id, text, 256);
  return Compare((std::string("string ") + argv[3]).c_str(), Narrow(std::wstring(text, length)),
                 argv[4]);
}

#pragma pack(push, 2)
// Packed to 2 bytes to match the resource's layout: 4 + 4 + 4 + 2 = 14 bytes. Default alignment
// would pad the entry to 16, and each one after the first would be read from the wrong place.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
struct GroupIconHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

int CheckIcon(HMODULE module, int argc, char** argv) {
  if (argc != 4) return 2;
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
  if (found == nullptr) {
    std::fprintf(stderr, "resource_probe: no icon group 1\n");
    return 1;
  }
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  GroupIconHeader header{};
  if (data == nullptr || size < sizeof header) return 1;
  std::memcpy(&header, data, sizeof header);
  // The count comes from the file, so it is checked against the resource's size before any entry
  // is read: 3 images need 6 + 3 * 14 = 48 bytes.
  if (size < sizeof header + header.count * sizeof(GroupIconEntry)) return 1;
  std::string sizes;
  for (WORD i = 0; i < header.count; ++i) {
    GroupIconEntry entry{};
    std::memcpy(&entry, data + sizeof header + i * sizeof entry, sizeof entry);
    const int width = entry.width == 0 ? 256 : entry.width;
    const int height = entry.height == 0 ? 256 : entry.height;
    if (width != height) {
      std::fprintf(stderr, "resource_probe: icon image %d x %d is not square\n", width, height);
      return 1;
    }
    // Each image the group names is there.
    if (FindResourceW(module, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3)) == nullptr) {
      std::fprintf(stderr, "resource_probe: icon image %u is missing\n", entry.id);
      return 1;
    }
    // Sizes are joined in the order the group stores them, so the argument must list them in that
    // order, as in "16,32,256".
    sizes += (sizes.empty() ? "" : ",") + std::to_string(width);
  }
  int failures = Compare("icon group 1 sizes", sizes, argv[3]);
  // What the shell does with it: an icon at the large and the small size.
  for (const int pixels : {16, 32}) {
    // Loaded without LR_SHARED, so the icon is this function's own and is destroyed at the end of
    // the round.
    const HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, pixels, pixels, 0);
    ICONINFO info{};
    BITMAP bitmap{};
    if (icon != nullptr && GetIconInfo(static_cast<HICON>(icon), &info)) {
      // An icon without colour has only a mask bitmap. GetIconInfo hands over copies of both,
      // which the caller must delete once they are measured.
      GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
      if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
      if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    }
    std::printf("icon 1 at %d: %ld x %ld, %u bits\n", pixels, bitmap.bmWidth, bitmap.bmHeight,
                bitmap.bmBitsPixel);
    // The bitmap starts zeroed, so an icon that failed to load is seen as 0 x 0 and counted here.
    if (bitmap.bmWidth != pixels || bitmap.bmHeight != pixels) {
      std::fprintf(stderr, "resource_probe: icon 1 did not load at %d pixels\n", pixels);
      ++failures;
    }
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
  // The count is reduced to 1, because two failures returned as 2 would be taken by main for bad
  // arguments.
  return failures == 0 ? 0 : 1;
}

std::string Version(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// Works from the file's path, not the loaded module, since the version functions open the file
// themselves. Without NAME=VALUE arguments only the two fixed versions are checked.
int CheckVersion(const char* file, int argc, char** argv) {
  if (argc < 4) return 2;
  const std::wstring path = Wide(file);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<BYTE> info(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) {
    std::fprintf(stderr, "resource_probe: no version information in %s\n", file);
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The pointer returned leads into the info buffer, as does each string's below, so the buffer
  // must outlive them.
  if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || fixed->dwSignature != 0xFEEF04BD) {
    std::fprintf(stderr, "resource_probe: no fixed version information\n");
    return 1;
  }
  const std::string expected = std::string(argv[3]) + ".0";
  int failures =
      Compare("file version", Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS), expected);
  failures += Compare("product version",
                      Version(fixed->dwProductVersionMS, fixed->dwProductVersionLS), expected);
  for (int i = 4; i < argc; ++i) {
    // Split at the first '=', so a value may hold more of them: "A=b=c" is name A with value
    // "b=c".
    const char* equals = std::strchr(argv[i], '=');
    if (equals == nullptr) return 2;
    const std::string name(argv[i], static_cast<std::size_t>(equals - argv[i]));
    const std::wstring query = L"\\StringFileInfo\\040904B0\\" + Wide(name.c_str());
    wchar_t* value = nullptr;
    UINT chars = 0;
    std::wstring seen;
    if (VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars) &&
        value != nullptr) {
      seen = value;
    }
    // A string that is not there leaves the seen text empty, so "NAME=" matches both a missing and
    // an empty string.
    failures += Compare(name.c_str(), Narrow(seen), equals + 1);
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: resource_probe FILE string|icon|version ...\n");
    return 2;
  }
  const HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    std::fprintf(stderr, "resource_probe: cannot open %s\n", argv[1]);
    return 1;
  }
  // An unknown command leaves 2 in place, and the checks return 2 for arguments they cannot use,
  // so one message below serves both.
  int status = 2;
  if (std::strcmp(argv[2], "string") == 0) {
    status = CheckString(module, argc, argv);
  } else if (std::strcmp(argv[2], "icon") == 0) {
    status = CheckIcon(module, argc, argv);
  } else if (std::strcmp(argv[2], "version") == 0) {
    status = CheckVersion(argv[1], argc, argv);
  }
  if (status == 2) std::fprintf(stderr, "resource_probe: bad arguments\n");
  return status;
}
