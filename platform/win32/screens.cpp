// What a screen saver asks of the system beside its window: the virtual
// screen and its monitors, whether a handle names a live window, the
// session's named mutex and the command line.
#include <windows.h>

#include <string_view>

#include "platform/win32/win32.h"

namespace win32 {
namespace {

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
  auto* monitors = reinterpret_cast<std::vector<ScreenRect>*>(data);
  monitors->push_back(
      ScreenRect{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top});
  return TRUE;
}

}  // namespace

ScreenRect VirtualScreen() {
  return ScreenRect{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::vector<ScreenRect> Monitors() {
  std::vector<ScreenRect> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  const ScreenRect screen = VirtualScreen();
  for (ScreenRect& monitor : monitors) {
    monitor.left -= screen.left;
    monitor.top -= screen.top;
  }
  return monitors;
}

bool LiveWindow(std::uint64_t handle) {
  // A window handle is a 32-bit value, sign-extended in a 64-bit process: a
  // number that is not one names no window, whatever its low bits are.
  const auto low = static_cast<std::int32_t>(handle & 0xFFFFFFFFu);
  if (handle == 0 || static_cast<std::uint64_t>(static_cast<std::int64_t>(low)) != handle) {
    return false;
  }
  return IsWindow(reinterpret_cast<HWND>(static_cast<std::intptr_t>(low))) != FALSE;
}

bool CreateNamedMutex(const std::string& name) {
  const std::wstring wide(name.begin(), name.end());
  // Kept open until the process ends, which releases it.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
  return mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
}

std::u16string CommandLine() {
  // wchar_t is Windows's UTF-16 code unit.
  const std::wstring_view line = GetCommandLineW();
  return std::u16string(line.begin(), line.end());
}

}  // namespace win32
