// Small services of the system: the client area as the screen shows it,
// the user's decimal separator, the program's name, and the UTF-8/UTF-16
// conversions of text.h.
#include <windows.h>

#include "platform/win32/text.h"
#include "platform/win32/win32.h"

namespace win32 {

// Stateless helpers, each working from its arguments or from what Windows reports at the moment of
// the call. Wide and Narrow convert in two passes, the first measuring and the second filling a
// string of that length; ProgramName sends its result through Narrow. CaptureClient copies a
// window's pixels through a memory bitmap into packed RGB bytes.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

bool CaptureClient(Handle window, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  auto* hwnd = static_cast<HWND>(window);
  if (!IsWindowVisible(hwnd)) return false;
  RECT client{};
  GetClientRect(hwnd, &client);
  width = client.right;
  height = client.bottom;
  // By now width and height are already written, so a caller can see them change even when the
  // result is false; rgb is touched only after a successful copy.
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
    // GDI may batch drawing calls, so the copy must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    SelectObject(memory, old);
    if (ok) {
      const auto* bgra = static_cast<const std::uint8_t*>(bits);
      rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
      for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        rgb[i * 3 + 0] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4 + 0];
      }
    }
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(hwnd, screen);
  return ok;
}

char DecimalSeparator() {
  wchar_t separator[8] = L"";
  // The returned length counts the terminator, so 2 means exactly one character. A longer or
  // non-ASCII separator falls back to the point.
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) == 2 &&
      separator[0] > 0 && separator[0] < 0x80) {
    return static_cast<char>(separator[0]);
  }
  return '.';
}

std::string ProgramName() {
  wchar_t path[MAX_PATH] = L"";
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  // Only the last extension goes: tool.v2.exe becomes tool.v2.
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return Narrow(name);
}

}  // namespace win32
