// A small X client for the end-to-end scripts: it asks the server things
// that xprop and xdotool cannot, and sends the close requests a window
// manager or pager would send.
//
//   x_probe cursor              prints "blank" when the cursor image at the
//                               pointer is fully transparent, else "visible"
//   x_probe close WINDOW        sends WM_DELETE_WINDOW to WINDOW, as a
//                               window manager's close button does
//   x_probe destroy WINDOW      destroys WINDOW (XDestroyWindow), as another
//                               client may do to any window
//   x_probe netclose WINDOW     asks the window manager to close WINDOW
//                               (_NET_CLOSE_WINDOW to the root, as a pager)
//   x_probe ping WINDOW         sends WINDOW a _NET_WM_PING and waits for the
//                               answer: a barrier after which every event sent
//                               to the window before it has been handled
//   x_probe settle WINDOW       two pings, the second a status interval after
//                               the first was answered, so that the program's
//                               status display (title, status bar) also shows
//                               the state that the events before it left
//   x_probe drag X Y SECONDS RATE
//                               holds the right button down at (X, Y) and
//                               moves the pointer in a circle around it, RATE
//                               motions a second for SECONDS, then releases
//   x_probe key KEY...          presses and releases each physical key in
//                               turn, as XTest keycodes; KEY is an XKB key
//                               name (AE01 for the main row's 1, AC06 for the
//                               key that is H on a US keyboard, KP1, ESC) or
//                               a keycode. Whatever the layout puts on a key
//                               is the program's business, not the probe's.
//                               A key given as +KEY is pressed and held until
//                               the end of the list (a modifier)
//   x_probe pixels X Y W H      prints a checksum of that rectangle of the
//                               screen's pixels: equal checksums, equal
//                               pictures
//   x_probe snap FILE WxH+X+Y   saves that rectangle of the screen to FILE
//   x_probe unchanged FILE      of the pixels saved in FILE that are not
//                               black, prints how many the screen still shows
//                               unchanged, then how many there are: "K of N"
//   x_probe lit WxH+X+Y         prints how many of that rectangle's pixels on
//                               the screen are not black: "K of N"
//   x_probe fullscreen          maps a window of one colour (#2e5a87) that
//                               asks the window manager to show it full-screen,
//                               as a video player does, prints its id once it
//                               is mapped and runs until the window is closed
//                               or the probe is killed
//   x_probe cover               maps an override-redirect window of one
//                               colour (#5a872e) over the whole screen, as a
//                               locker's or a notification's, which leaves
//                               the focus where it was; prints its id once it
//                               is mapped and runs until it is killed
//   x_probe nomap               takes the window manager's part (redirects
//                               the root's children's map and configure
//                               requests), prints "ready", then drops every
//                               request: no window is ever mapped; runs until
//                               it is killed
// Waits are bounded by VELLUMRIG_PROBE_TIMEOUT seconds (default 120); a
// window that goes away or a wait that runs out is status 1.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The program refreshes its status display every 50 ms: a ping sent longer
// than that after the previous answer comes back only after a refresh that
// followed the events before the previous one.
constexpr long kStatusIntervalMs = 50;
constexpr long kSettleGapMs = kStatusIntervalMs + 10;

int Usage() {
  std::fprintf(stderr,
               "usage: x_probe cursor | close WINDOW | netclose WINDOW | ping WINDOW |\n"
               "               settle WINDOW | drag X Y SECONDS RATE | key KEY... |\n"
               "               pixels X Y W H | snap FILE WxH+X+Y | unchanged FILE |\n"
               "               lit WxH+X+Y |\n"
               "               fullscreen | cover | nomap\n");
  return 2;
}

double NowSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void SleepUntil(double when) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(when);
  t.tv_nsec = static_cast<long>((when - static_cast<double>(t.tv_sec)) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}

double TimeoutSeconds() {
  const char* text = std::getenv("VELLUMRIG_PROBE_TIMEOUT");
  const double value = text != nullptr ? std::atof(text) : 0;
  return value > 0 ? value : 120;
}

int g_lastError = 0;
int RecordError(Display*, XErrorEvent* event) {
  g_lastError = event->error_code;
  return 0;
}

// Sends one ping to `target` and waits for the answer that the window's
// owner sends back to the root window. Returns 0, or 1 with a message.
int Ping(Display* d, Window target, long token) {
  const Window root = DefaultRootWindow(d);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  XSelectInput(d, root, SubstructureNotifyMask);
  // Events on the target tell the probe that it has gone.
  XSelectInput(d, target, StructureNotifyMask);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = token;
  event.xclient.data.l[2] = static_cast<long>(target);
  g_lastError = 0;
  XSendEvent(d, target, False, NoEventMask, &event);
  XSync(d, False);
  if (g_lastError != 0) {
    std::fprintf(stderr, "x_probe: cannot ping window 0x%lx (X error %d)\n", target, g_lastError);
    return 1;
  }
  const double deadline = NowSeconds() + TimeoutSeconds();
  for (;;) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == DestroyNotify && e.xdestroywindow.window == target) {
        std::fprintf(stderr, "x_probe: window 0x%lx went away before answering\n", target);
        return 1;
      }
      if (e.type == ClientMessage && e.xclient.window == root &&
          e.xclient.message_type == protocols && e.xclient.format == 32 &&
          static_cast<Atom>(e.xclient.data.l[0]) == ping && e.xclient.data.l[1] == token &&
          static_cast<Window>(e.xclient.data.l[2]) == target) {
        return 0;
      }
    }
    const double left = deadline - NowSeconds();
    if (left <= 0) {
      std::fprintf(stderr, "x_probe: window 0x%lx did not answer a ping within %.0f s\n", target,
                   TimeoutSeconds());
      return 1;
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::ceil(left * 1000)));
  }
}

int Settle(Display* d, Window target) {
  const long token = static_cast<long>(getpid()) << 8;
  if (Ping(d, target, token) != 0) return 1;
  SleepUntil(NowSeconds() + kSettleGapMs / 1000.0);
  return Ping(d, target, token + 1);
}

int Drag(Display* d, int x, int y, double seconds, double rate) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
    std::fprintf(stderr, "x_probe: no XTEST extension\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  XTestFakeMotionEvent(d, screen, x, y, CurrentTime);
  XTestFakeButtonEvent(d, 3, True, CurrentTime);
  XFlush(d);
  const double start = NowSeconds();
  const long count = std::lround(seconds * rate);
  constexpr double kRadius = 100;  // pixels
  for (long i = 1; i <= count; ++i) {
    SleepUntil(start + static_cast<double>(i) / rate);
    const double angle = static_cast<double>(i) * 0.05;
    XTestFakeMotionEvent(d, screen, x + static_cast<int>(std::lround(kRadius * std::cos(angle))),
                         y + static_cast<int>(std::lround(kRadius * std::sin(angle))), CurrentTime);
    XFlush(d);
  }
  XTestFakeButtonEvent(d, 3, False, CurrentTime);
  XSync(d, False);
  std::printf("%ld motions in %.2f s\n", count, NowSeconds() - start);
  return 0;
}

// The keycode of an XKB key name or of a number; 0 when there is none.
KeyCode KeycodeOf(Display* d, const std::string& key) {
  char* end = nullptr;
  const unsigned long number = std::strtoul(key.c_str(), &end, 10);
  if (!key.empty() && *end == '\0') return number >= 8 && number <= 255 ? KeyCode(number) : 0;
  XkbDescPtr xkb = XkbGetMap(d, 0, XkbUseCoreKbd);
  if (xkb == nullptr) return 0;
  if (XkbGetNames(d, XkbKeyNamesMask, xkb) != Success || xkb->names == nullptr ||
      xkb->names->keys == nullptr) {
    XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
    return 0;
  }
  KeyCode found = 0;
  for (int code = xkb->min_key_code; code <= xkb->max_key_code && found == 0; ++code) {
    if (std::strncmp(xkb->names->keys[code].name, key.c_str(), XkbKeyNameLength) == 0 &&
        key.size() <= XkbKeyNameLength) {
      found = KeyCode(code);
    }
  }
  XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
  return found;
}

int PressKeys(Display* d, char** keys, int count) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
    std::fprintf(stderr, "x_probe: no XTEST extension\n");
    return 1;
  }
  std::vector<KeyCode> held;
  for (int i = 0; i < count; ++i) {
    const bool hold = keys[i][0] == '+';
    const KeyCode code = KeycodeOf(d, keys[i] + (hold ? 1 : 0));
    if (code == 0) {
      std::fprintf(stderr, "x_probe: no key %s on this keyboard\n", keys[i]);
      return 1;
    }
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    if (hold) {
      held.push_back(code);
    } else {
      XTestFakeKeyEvent(d, code, False, CurrentTime);
    }
  }
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    XTestFakeKeyEvent(d, *it, False, CurrentTime);
  }
  XSync(d, False);
  return 0;
}

// A whole decimal number in `text`, or false.
bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < -32768 || number > 32767) return false;
  *value = static_cast<int>(number);
  return true;
}

int ReportPixels(Display* d, char** args) {
  int x = 0, y = 0, width = 0, height = 0;
  if (!ParseInt(args[0], &x) || !ParseInt(args[1], &y) || !ParseInt(args[2], &width) ||
      !ParseInt(args[3], &height) || width <= 0 || height <= 0) {
    return Usage();
  }
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fprintf(stderr, "x_probe: cannot read %dx%d+%d+%d of the screen\n", width, height, x, y);
    return 1;
  }
  // FNV-1a over the pixel values, row by row.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row) & 0xFFFFFFu;
      for (int shift = 0; shift < 24; shift += 8) {
        hash = (hash ^ ((pixel >> shift) & 0xFFu)) * 0x100000001b3u;
      }
    }
  }
  XDestroyImage(image);
  std::printf("%016llx\n", static_cast<unsigned long long>(hash));
  return 0;
}

int ReportCursor(Display* d) {
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(d, &eventBase, &errorBase)) {
    std::fprintf(stderr, "x_probe: no XFIXES extension\n");
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (image == nullptr) return 1;
  bool blank = true;
  const unsigned long count = static_cast<unsigned long>(image->width) * image->height;
  // Each pixel is ARGB in the low 32 bits of an unsigned long.
  for (unsigned long i = 0; i < count; ++i) {
    if ((image->pixels[i] >> 24) & 0xFF) blank = false;
  }
  std::printf("%s %ux%u\n", blank ? "blank" : "visible", image->width, image->height);
  XFree(image);
  return 0;
}

int SendClose(Display* d, Window target, bool viaWindowManager) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.format = 32;
  if (viaWindowManager) {
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // source: a pager or other direct user action
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  } else {
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, target, False, NoEventMask, &event);
  }
  XSync(d, False);
  return 0;
}

// The root window's pixels in a rectangle, as 0xRRGGBB values row by row.
bool ReadScreen(Display* d, int x, int y, int width, int height, std::vector<std::uint32_t>& out) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fprintf(stderr, "x_probe: cannot read %dx%d+%d+%d of the screen\n", width, height, x, y);
    return false;
  }
  out.clear();
  out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      // A 24-bit TrueColor screen: red, green and blue in the low 24 bits.
      out.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row) & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return true;
}

// A rectangle given as WxH+X+Y.
bool ParseRectangle(const char* geometry, int& x, int& y, unsigned& width, unsigned& height) {
  if ((XParseGeometry(geometry, &x, &y, &width, &height) & (WidthValue | HeightValue)) !=
          (WidthValue | HeightValue) ||
      width == 0 || height == 0) {
    std::fprintf(stderr, "x_probe: bad rectangle \"%s\"\n", geometry);
    return false;
  }
  return true;
}

int Snap(Display* d, const char* file, const char* geometry) {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  if (!ParseRectangle(geometry, x, y, width, height)) return 2;
  std::vector<std::uint32_t> pixels;
  if (!ReadScreen(d, x, y, static_cast<int>(width), static_cast<int>(height), pixels)) return 1;
  FILE* out = std::fopen(file, "wb");
  if (out == nullptr) {
    std::perror(file);
    return 1;
  }
  std::fprintf(out, "%u %u %d %d\n", width, height, x, y);
  std::fwrite(pixels.data(), sizeof pixels[0], pixels.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}

int Unchanged(Display* d, const char* file) {
  FILE* in = std::fopen(file, "rb");
  if (in == nullptr) {
    std::perror(file);
    return 1;
  }
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  std::vector<std::uint32_t> saved;
  bool ok = std::fscanf(in, "%u %u %d %d", &width, &height, &x, &y) == 4 && std::fgetc(in) == '\n';
  if (ok) {
    saved.resize(static_cast<std::size_t>(width) * height);
    ok = std::fread(saved.data(), sizeof saved[0], saved.size(), in) == saved.size();
  }
  std::fclose(in);
  if (!ok) {
    std::fprintf(stderr, "x_probe: %s is not a snap\n", file);
    return 1;
  }
  std::vector<std::uint32_t> now;
  if (!ReadScreen(d, x, y, static_cast<int>(width), static_cast<int>(height), now)) return 1;
  unsigned long shown = 0, unchanged = 0;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i] == 0) continue;
    ++shown;
    if (now[i] == saved[i]) ++unchanged;
  }
  std::printf("%lu of %lu\n", unchanged, shown);
  return 0;
}

int Lit(Display* d, const char* geometry) {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  if (!ParseRectangle(geometry, x, y, width, height)) return 2;
  std::vector<std::uint32_t> pixels;
  if (!ReadScreen(d, x, y, static_cast<int>(width), static_cast<int>(height), pixels)) return 1;
  const auto lit =
      std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0; });
  std::printf("%ld of %zu\n", static_cast<long>(lit), pixels.size());
  return 0;
}

// Where e is the window's MapNotify, prints the window's id for the script
// waiting on it, and says so.
bool SaidMapped(const XEvent& e, Window window) {
  if (e.type != MapNotify || e.xmap.window != window) return false;
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  return true;
}

int Fullscreen(Display* d) {
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x2e5a87;  // a 24-bit TrueColor screen
  attributes.event_mask = StructureNotifyMask;
  const Window window =
      XCreateWindow(d, root, 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                    static_cast<unsigned>(DisplayHeight(d, screen)), 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XStoreName(d, window, "x_probe fullscreen");
  XClassHint classHint;
  char name[] = "x_probe";
  char cls[] = "XProbe";
  classHint.res_name = name;
  classHint.res_class = cls;
  XSetClassHint(d, window, &classHint);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(d, window, &hints);
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, window, &deleteWindow, 1);
  const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(d, window, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fullscreen), 1);
  XMapRaised(d, window);
  bool mapped = false;
  for (;;) {
    // A window manager still starting can lose a map request (seen with
    // openbox): until the window is mapped, it is asked again each second.
    if (!mapped && XPending(d) == 0) {
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      if (poll(&fd, 1, 1000) == 0) {
        XMapRaised(d, window);
        XFlush(d);
        continue;
      }
    }
    XEvent e;
    XNextEvent(d, &e);
    if (SaidMapped(e, window)) {
      mapped = true;
      continue;
    }
    const bool closed =
        e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow;
    if (closed || (e.type == DestroyNotify && e.xdestroywindow.window == window)) return 0;
  }
}

int Cover(Display* d) {
  const int screen = DefaultScreen(d);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x5a872e;  // a 24-bit TrueColor screen
  attributes.override_redirect = True;
  attributes.event_mask = StructureNotifyMask;
  const Window window =
      XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                    static_cast<unsigned>(DisplayHeight(d, screen)), 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(d, window);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    SaidMapped(e, window);
  }
}

int NeverMap(Display* d) {
  XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "x_probe: cannot open the display\n");
    return 1;
  }
  int status = 0;
  if (std::strcmp(argv[1], "cursor") == 0 && argc == 2) {
    status = ReportCursor(d);
  } else if ((std::strcmp(argv[1], "close") == 0 || std::strcmp(argv[1], "netclose") == 0) &&
             argc == 3) {
    const Window target = std::strtoul(argv[2], nullptr, 0);
    status = SendClose(d, target, argv[1][0] == 'n');
  } else if (std::strcmp(argv[1], "destroy") == 0 && argc == 3) {
    XSetErrorHandler(RecordError);
    XDestroyWindow(d, std::strtoul(argv[2], nullptr, 0));
    XSync(d, False);
    status = g_lastError != 0 ? 1 : 0;
  } else if (std::strcmp(argv[1], "ping") == 0 && argc == 3) {
    XSetErrorHandler(RecordError);
    status = Ping(d, std::strtoul(argv[2], nullptr, 0), static_cast<long>(getpid()) << 8);
  } else if (std::strcmp(argv[1], "settle") == 0 && argc == 3) {
    XSetErrorHandler(RecordError);
    status = Settle(d, std::strtoul(argv[2], nullptr, 0));
  } else if (std::strcmp(argv[1], "snap") == 0 && argc == 4) {
    status = Snap(d, argv[2], argv[3]);
  } else if (std::strcmp(argv[1], "unchanged") == 0 && argc == 3) {
    status = Unchanged(d, argv[2]);
  } else if (std::strcmp(argv[1], "lit") == 0 && argc == 3) {
    status = Lit(d, argv[2]);
  } else if (std::strcmp(argv[1], "fullscreen") == 0 && argc == 2) {
    status = Fullscreen(d);
  } else if (std::strcmp(argv[1], "cover") == 0 && argc == 2) {
    status = Cover(d);
  } else if (std::strcmp(argv[1], "nomap") == 0 && argc == 2) {
    status = NeverMap(d);
  } else if (std::strcmp(argv[1], "drag") == 0 && argc == 6) {
    status =
        Drag(d, std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]), std::atof(argv[5]));
  } else if (std::strcmp(argv[1], "key") == 0 && argc >= 3) {
    status = PressKeys(d, argv + 2, argc - 2);
  } else if (std::strcmp(argv[1], "pixels") == 0 && argc == 6) {
    XSetErrorHandler(RecordError);
    status = ReportPixels(d, argv + 2);
  } else {
    status = Usage();
  }
  XCloseDisplay(d);
  return status;
}
