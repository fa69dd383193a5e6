#include "platform/x11/fullscreen.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/x11/connection.h"
#include "platform/x11/screens.h"

namespace platform {
namespace {

bool HasState(Window window, Atom state) {
  Connection& c = Server();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(c.display, window, c.netWmState, 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) != Success) {
    return false;
  }
  bool found = false;
  if (data != nullptr && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == state;
  }
  if (data != nullptr) XFree(data);
  return found;
}

// A request about `window` to the window manager, as EWMH has clients send
// them: to the root window, from a normal application (source 1).
void SendToWindowManager(Window window, Atom type, long a, long b, long c, long d, long e) {
  Connection& x = Server();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = a;
  event.xclient.data.l[1] = b;
  event.xclient.data.l[2] = c;
  event.xclient.data.l[3] = d;
  event.xclient.data.l[4] = e;
  XSendEvent(x.display, x.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

constexpr long kSourceApplication = 1;

void SendState(Window window, bool add, Atom first, Atom second) {
  constexpr long kRemove = 0, kAdd = 1;
  SendToWindowManager(window, Server().netWmState, add ? kAdd : kRemove, static_cast<long>(first),
                      static_cast<long>(second), kSourceApplication, 0);
}

void SetStates(Window window, const std::vector<Atom>& states) {
  Connection& c = Server();
  XChangeProperty(c.display, window, c.netWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
}

}  // namespace

CoverMethod ChooseCoverMethod(const WindowManagerTraits& wm, std::size_t monitorCount) {
  if (!wm.running) return CoverMethod::kSelf;
  if (monitorCount <= 1) return CoverMethod::kFullscreen;
  if (wm.fullscreenMonitors) return CoverMethod::kFullscreenMonitors;
  return wm.above ? CoverMethod::kSpan : CoverMethod::kFullscreen;
}

Rect ScreenCover::Plan() {
  Connection& c = Server();
  monitors_ = QueryMonitors(c.display, c.screen);
  WindowManagerTraits wm;
  wm.running = WindowManagerRunning();
  if (wm.running && monitors_.size() > 1) {
    wm.fullscreenMonitors = WindowManagerSupports(c.netWmFullscreenMonitors);
    wm.above = WindowManagerSupports(c.netWmStateAbove);
  }
  method_ = ChooseCoverMethod(wm, monitors_.size());
  switch (method_) {
    case CoverMethod::kSelf:
      return RootRect(c.display, c.screen);
    case CoverMethod::kFullscreen:
      return monitors_.front();
    case CoverMethod::kFullscreenMonitors:
    case CoverMethod::kSpan:
      break;
  }
  return BoundingRect(monitors_);
}

Rect ScreenCover::Begin(Window window) {
  Connection& c = Server();
  const Rect area = Plan();
  // Window managers read the initial state when they take the window on;
  // without one it does no harm, and one started later finds it.
  std::vector<Atom> states;
  if (method_ != CoverMethod::kSpan) states.push_back(c.netWmStateFullscreen);
  states.push_back(c.netWmStateAbove);
  SetStates(window, states);
  XSizeHints* size = XAllocSizeHints();
  size->flags = PPosition | PSize;
  size->x = area.x;
  size->y = area.y;
  size->width = area.width;
  size->height = area.height;
  XSetWMNormalHints(c.display, window, size);
  XFree(size);
  XMoveResizeWindow(c.display, window, area.x, area.y, static_cast<unsigned>(area.width),
                    static_cast<unsigned>(area.height));
  // Changes of the screen's size arrive as the root window's ConfigureNotify.
  XSelectInput(c.display, c.root, StructureNotifyMask);
  pending_ = method_ != CoverMethod::kSelf;
  return area;
}

void ScreenCover::Mapped(Window window, int width, int height) {
  if (!pending_) return;
  pending_ = false;
  Complete(window, width, height);
}

void ScreenCover::Complete(Window window, int width, int height) {
  Connection& c = Server();
  switch (method_) {
    case CoverMethod::kSelf:
      break;
    case CoverMethod::kFullscreen:
    case CoverMethod::kFullscreenMonitors:
      // Window managers that take no notice of the initial state still act
      // on the request.
      if (!HasState(window, c.netWmStateFullscreen)) {
        SendState(window, true, c.netWmStateFullscreen, c.netWmStateAbove);
      }
      if (method_ == CoverMethod::kFullscreenMonitors) {
        const SpanningMonitors m = OutermostMonitors(monitors_);
        SendToWindowManager(window, c.netWmFullscreenMonitors, static_cast<long>(m.top),
                            static_cast<long>(m.bottom), static_cast<long>(m.left),
                            static_cast<long>(m.right), kSourceApplication);
      }
      break;
    case CoverMethod::kSpan: {
      // A window manager that sizes windows itself has done so before
      // mapping the window (some move it only after mapping it, so only the
      // size tells); full-screen on one monitor is then the most it gives.
      const Rect area = BoundingRect(monitors_);
      if (width != area.width || height != area.height) {
        SendState(window, true, c.netWmStateFullscreen, c.netWmStateAbove);
      }
      break;
    }
  }
  XFlush(c.display);
}

void ScreenCover::ScreenChanged(Window window, bool mapped, int width, int height) {
  Connection& c = Server();
  const CoverMethod before = method_;
  const Rect area = Plan();
  if (method_ == CoverMethod::kSpan && before != CoverMethod::kSpan) {
    SendState(window, false, c.netWmStateFullscreen, None);
  }
  if (method_ == CoverMethod::kSelf || method_ == CoverMethod::kSpan) {
    // The ConfigureNotify that follows resizes the form as any resize does.
    XMoveResizeWindow(c.display, window, area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height));
    XFlush(c.display);
    return;
  }
  // Full-screen windows are refitted by the window manager; what it needs to
  // know is which monitors to cover.
  if (mapped) {
    Complete(window, width, height);
  } else {
    pending_ = true;
  }
}

void Maximize(Window window, int& width, int& height) {
  Connection& c = Server();
  SetStates(window, {c.netWmStateMaxVert, c.netWmStateMaxHorz});
  if (!WindowManagerRunning()) {
    // Nobody else will maximise the window: cover the screen ourselves.
    const Rect root = RootRect(c.display, c.screen);
    width = root.width;
    height = root.height;
    XMoveResizeWindow(c.display, window, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
  }
}

}  // namespace platform
