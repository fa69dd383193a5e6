// Sends a message to the full-screen saver's window (the top-level window
// of the form class), or takes the foreground from it, for tests:
//
//   message_probe screensave   sends WM_SYSCOMMAND SC_SCREENSAVE
//   message_probe close        posts WM_CLOSE
//   message_probe endsession   sends WM_ENDSESSION (the session ends)
//   message_probe activate     shows a window of its own and makes it the
//                              foreground window
//   message_probe cursor       prints where Windows has the pointer, "X Y"
//                              (needs no saver)
//   message_probe foreground   prints the foreground window's class and
//                              title, "CLASS TITLE" (needs no saver)
//
// A sent message has been handled when SendMessage returns: the probe's own
// end is the barrier. Exit status 0, or 1 when there is no such window.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: message_probe screensave|close|endsession|activate|cursor|foreground\n");
    return 2;
  }
  if (std::strcmp(argv[1], "foreground") == 0) {
    const HWND window = GetForegroundWindow();
    char name[64] = "", title[256] = "";
    if (window != nullptr) {
      GetClassNameA(window, name, sizeof name);
      GetWindowTextA(window, title, sizeof title);
    }
    std::printf("%s %s\n", name, title);
    return 0;
  }
  if (std::strcmp(argv[1], "cursor") == 0) {
    POINT at{};
    if (!GetCursorPos(&at)) return 1;
    std::printf("%ld %ld\n", at.x, at.y);
    return 0;
  }
  const HWND saver = FindWindowW(L"VellumrigForm", nullptr);
  if (saver == nullptr) {
    std::fprintf(stderr, "message_probe: no saver window\n");
    return 1;
  }
  const char* what = argv[1];
  if (std::strcmp(what, "screensave") == 0) {
    SendMessageW(saver, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
  } else if (std::strcmp(what, "close") == 0) {
    PostMessageW(saver, WM_CLOSE, 0, 0);
  } else if (std::strcmp(what, "endsession") == 0) {
    SendMessageW(saver, WM_ENDSESSION, TRUE, 0);
  } else if (std::strcmp(what, "activate") == 0) {
    const HWND window =
        CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"message_probe", WS_POPUP | WS_VISIBLE, 0, 0, 64,
                        64, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window);
    // Until the saver has gone, whose end the deactivation brings.
    while (IsWindow(saver)) {
      MSG message;
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      }
    }
    DestroyWindow(window);
  } else {
    std::fprintf(stderr, "message_probe: unknown %s\n", what);
    return 2;
  }
  return 0;
}
