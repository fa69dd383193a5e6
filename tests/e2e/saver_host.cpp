// A stand-in for a screen-saver host's preview pane: a plain X window that
// the saver is told to draw into.
//
//   saver_host [--unmapped | --pixmap | --cursor] WIDTHxHEIGHT+X+Y
//
// Makes a grey top-level window at that place (override-redirect, so that it
// stays exactly there), selects key and button presses on it as a host does
// (so that a saver asking for them too would get BadAccess), maps it unless
// --unmapped, and prints its id as 0x... on a line of its own, then "key" or
// "button" for each key or button press it gets. SIGUSR1
// destroys the window (the client stays connected, as a host that closes
// its preview does) and prints "destroyed"; SIGTERM ends the program.
// SIGUSR2 resizes the window to 32767 x 32767 and back to 1148 x 820, 300
// times each, one size every 3 ms (a host flailing as the saver starts),
// and prints "toggled" when it is back at 1148 x 820.
// --pixmap makes a pixmap of that size instead, and --cursor a cursor, for
// a host that hands over an id of something else than a window.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

volatile sig_atomic_t g_destroy = 0;
volatile sig_atomic_t g_toggle = 0;
volatile sig_atomic_t g_quit = 0;
int g_wake[2] = {-1, -1};

void OnSignal(int signal) {
  if (signal == SIGUSR1) g_destroy = 1;
  if (signal == SIGUSR2) g_toggle = 1;
  if (signal == SIGTERM) g_quit = 1;
  const char byte = 1;
  const ssize_t ignored = write(g_wake[1], &byte, 1);
  (void)ignored;
}

}  // namespace

int main(int argc, char** argv) {
  bool mapped = true;
  bool pixmap = false, cursor = false;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--unmapped") == 0) {
    mapped = false;
    ++arg;
  } else if (arg < argc && std::strcmp(argv[arg], "--pixmap") == 0) {
    pixmap = true;
    ++arg;
  } else if (arg < argc && std::strcmp(argv[arg], "--cursor") == 0) {
    cursor = true;
    ++arg;
  }
  unsigned width = 0, height = 0;
  int x = 0, y = 0;
  if (arg + 1 != argc || std::sscanf(argv[arg], "%ux%u+%d+%d", &width, &height, &x, &y) != 4) {
    std::fprintf(stderr, "usage: saver_host [--unmapped | --pixmap | --cursor] WIDTHxHEIGHT+X+Y\n");
    return 2;
  }
  if (pipe(g_wake) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  sigaction(SIGUSR2, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "saver_host: cannot open the display\n");
    return 1;
  }
  if (pixmap || cursor) {
    const unsigned long id =
        pixmap ? XCreatePixmap(d, DefaultRootWindow(d), width, height, DefaultDepth(d, 0))
               : XCreateFontCursor(d, 68);  // XC_left_ptr
    XSync(d, False);
    std::printf("0x%lx\n", id);
    std::fflush(stdout);
    while (!g_quit) {
      pollfd wake{g_wake[0], POLLIN, 0};
      poll(&wake, 1, -1);
      char drained[16];
      const ssize_t ignored = read(g_wake[0], drained, sizeof drained);
      (void)ignored;
    }
    XCloseDisplay(d);
    return 0;
  }
  XSetWindowAttributes attrs{};
  attrs.background_pixel = 0x606060;
  attrs.override_redirect = True;
  attrs.event_mask = KeyPressMask | ButtonPressMask | ExposureMask;
  Window w =
      XCreateWindow(d, DefaultRootWindow(d), x, y, width, height, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);
  XStoreName(d, w, "saver host");
  if (mapped) XMapWindow(d, w);
  XSync(d, False);
  std::printf("0x%lx\n", w);
  std::fflush(stdout);

  while (!g_quit) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == KeyPress || event.type == ButtonPress) {
        std::printf(event.type == KeyPress ? "key\n" : "button\n");
        std::fflush(stdout);
      }
    }
    if (g_toggle && w != None) {
      g_toggle = 0;
      auto resize = [d, w](unsigned width, unsigned height, long pauseNs) {
        XResizeWindow(d, w, width, height);
        XFlush(d);
        const timespec pause{0, pauseNs};
        if (pauseNs > 0) nanosleep(&pause, nullptr);
      };
      for (int i = 0; i < 150; ++i) {
        resize(32767, 32767, 9000000);
        resize(1148, 820, 1000000);
      }
      XSync(d, False);
      std::printf("toggled\n");
      std::fflush(stdout);
    }
    if (g_destroy && w != None) {
      XDestroyWindow(d, w);
      XSync(d, False);
      w = None;
      std::printf("destroyed\n");
      std::fflush(stdout);
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN)) {
      char drained[16];
      const ssize_t ignored = read(g_wake[0], drained, sizeof drained);
      (void)ignored;
    }
  }
  XCloseDisplay(d);
  return 0;
}
