// Prints the monitors Windows reports, one "monitor LEFT TOP RIGHT BOTTOM"
// line each, after a "virtual X Y WIDTH HEIGHT" line for the virtual screen.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK Print(HMONITOR, HDC, LPRECT rect, LPARAM) {
  std::printf("monitor %ld %ld %ld %ld\n", rect->left, rect->top, rect->right, rect->bottom);
  return TRUE;
}

}  // namespace

int main() {
  std::printf("virtual %d %d %d %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN),
              GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_CYVIRTUALSCREEN));
  EnumDisplayMonitors(nullptr, nullptr, Print, 0);
  return 0;
}
