// Reads the DESCRIPTION resource of an executable and compares it with the
// expected text: UTF-16, no terminator. Status 0 when equal.
// Usage: description_probe PROGRAM.exe "TEXT"
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// Status 2 means a wrong argument count. Status 1 covers a file that does not open, a missing
// resource and a text that differs.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: description_probe PROGRAM.exe TEXT\n");
    return 2;
  }
  // Mapped as data only: none of the program's code runs and its imports are not loaded.
  HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    std::fprintf(stderr, "description_probe: cannot open %s\n", argv[1]);
    return 1;
  }
  HRSRC found = FindResourceW(module, L"DESCRIPTION", MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) {
    std::fprintf(stderr, "description_probe: no DESCRIPTION resource in %s\n", argv[1]);
    return 1;
  }
  const DWORD size = SizeofResource(module, found);
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
  std::u16string expected;
  // Each byte becomes one unit with no decoding, which suits ASCII text: "AB" expects 4 bytes.
  for (const char* c = argv[2]; *c != '\0'; ++c) expected += static_cast<char16_t>(*c);
  // The division rounds down, so 7 bytes give 3 units and the copy stays inside the resource. The
  // odd size itself is caught by the comparison below.
  std::u16string actual(size / 2, u'\0');
  std::memcpy(actual.data(), data, actual.size() * 2);
  std::string shown;
  for (char16_t c : actual) shown += c < 0x80 ? static_cast<char>(c) : '?';
  std::printf("DESCRIPTION: %lu bytes: \"%s\"\n", static_cast<unsigned long>(size), shown.c_str());
  if (size % 2 != 0 || actual != expected) {
    std::fprintf(stderr, "description_probe: expected %zu bytes: \"%s\"\n", expected.size() * 2,
                 argv[2]);
    return 1;
  }
  return 0;
}
