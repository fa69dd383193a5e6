// Keeps Wine's virtual desktop open while the tests run. Wine closes a
// desktop once no process uses it, and a program that starts while it
// closes gets a bare window of its own, at its restored size, instead of a
// place on the desktop. Runs until the Wine server ends it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main() {
  GetDesktopWindow();
  Sleep(INFINITE);
  return 0;
}
