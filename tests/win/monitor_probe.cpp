// Prints the monitors Windows reports, one "monitor LEFT TOP RIGHT BOTTOM"
// line each, after a "virtual X Y WIDTH HEIGHT" line for the virtual screen;
// with the argument "cursor", where Windows has the pointer, "X Y".
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

BOOL CALLBACK Print(HMONITOR, HDC, LPRECT rect, LPARAM) {
  std::printf("monitor %ld %ld %ld %ld\n", rect->left, rect->top, rect->right, rect->bottom);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "cursor") == 0) {
    POINT at{};
    if (!GetCursorPos(&at)) return 1;
    std::printf("%ld %ld\n", at.x, at.y);
    return 0;
  }
  std::printf("virtual %d %d %d %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN),
              GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_CYVIRTUALSCREEN));
  EnumDisplayMonitors(nullptr, nullptr, Print, 0);
  return 0;
}
