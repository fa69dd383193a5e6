// A small X client for the end-to-end scripts: it asks the server things
// that xprop and xdotool cannot, and sends the close requests a window
// manager or pager would send.
//
//   x_probe cursor              prints "blank" when the cursor image at the
//                               pointer is fully transparent, else "visible"
//   x_probe close WINDOW        sends WM_DELETE_WINDOW to WINDOW, as a
//                               window manager's close button does
//   x_probe netclose WINDOW     asks the window manager to close WINDOW
//                               (_NET_CLOSE_WINDOW to the root, as a pager)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: x_probe cursor | close WINDOW | netclose WINDOW\n");
  return 2;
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
  } else {
    status = Usage();
  }
  XCloseDisplay(d);
  return status;
}
