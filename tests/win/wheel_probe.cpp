// Turns the wheel over the program's status bar as Windows does when the
// window under the pointer gets the wheel: a WM_MOUSEWHEEL to the bar's
// control, at its centre, from outside the program.
// Usage: wheel_probe NOTCHES   (positive: away from the user)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wheel_probe NOTCHES\n");
    return 2;
  }
  const int notches = std::atoi(argv[1]);
  HWND host = FindWindowExW(nullptr, nullptr, L"VellumrigStatusBarHost", nullptr);
  HWND control = host != nullptr ? GetWindow(host, GW_CHILD) : nullptr;
  if (control == nullptr || !IsWindowVisible(host)) {
    std::fprintf(stderr, "wheel_probe: no status bar is shown\n");
    return 1;
  }
  RECT area{};
  GetWindowRect(control, &area);
  const int x = (area.left + area.right) / 2, y = (area.top + area.bottom) / 2;
  const WPARAM wParam = MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(notches * WHEEL_DELTA)));
  const LPARAM lParam = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  // Sent, not posted: it has been handled when this returns.
  SendMessageW(control, WM_MOUSEWHEEL, wParam, lParam);
  std::printf("wheel_probe: %d notches at %d,%d\n", notches, x, y);
  return 0;
}
