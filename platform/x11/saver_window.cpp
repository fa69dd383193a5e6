// The saver's window on X and GLX.
//
// A host's window was made by another client, on a visual of its choosing, so
// the context is made on that visual and nothing of the window is changed.
// This client follows the window's structure (size, destruction) and
// exposure, which any number of clients may select; button presses only one
// client may select, and the hosts do, so the saver never asks for input.
#include "platform/saver_window.h"

#include <GL/glx.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/posix/clock.h"
#include "platform/posix/signals.h"
#include "platform/posix/standard_fds.h"
#include "platform/posix/stop_deadline.h"
#include "platform/report.h"
#include "platform/window.h"
#include "platform/x11/connection.h"
#include "platform/x11/gl_drawable.h"
#include "platform/x11/glx.h"

namespace platform {
namespace {

constexpr int kOwnWidth = 800;  // pixels
constexpr int kOwnHeight = 600;

// GLX's error codes for a drawable or window that is not there, counted from
// the extension's error base (the protocol's numbers).
constexpr int kGlxBadDrawable = 2;
constexpr int kGlxBadWindow = 12;

struct Saver {
  bool open = false;
  Window window = None;
  bool ownWindow = false;
  Colormap colormap = None;  // of the own window
  GLXContext context = nullptr;
  bool doubleBuffered = true;
  int width = 0, height = 0;  // pixels
  int glxErrorBase = 0;
};
Saver g_saver;
// What GL draws into: the window, or a child of it where the window is
// larger than GL draws.
GlDrawable g_drawable;

volatile sig_atomic_t g_windowGone = 0;
bool g_closeRequested = false;  // the window manager closed the saver's own window
XErrorHandler g_previousErrorHandler = nullptr;

// A request on the saver's window failing because the window no longer
// exists is how a host's destroying it may first show (before the
// DestroyNotify, or instead of it when the window went before the saver
// followed it).
int OnSaverXError(::Display* display, XErrorEvent* event) {
  const int code = event->error_code;
  const bool aboutWindow =
      code == BadWindow || code == BadDrawable ||
      (g_saver.glxErrorBase != 0 && (code == g_saver.glxErrorBase + kGlxBadDrawable ||
                                     code == g_saver.glxErrorBase + kGlxBadWindow));
  if (aboutWindow && g_saver.window != None &&
      (event->resourceid == g_saver.window || g_drawable.IsChild(event->resourceid))) {
    g_windowGone = 1;
  }
  return g_previousErrorHandler != nullptr ? g_previousErrorHandler(display, event) : 0;
}

// The screen's best configuration for an RGBA, double-buffered window, with
// a visual of the screen's own depth when there is one (for the own window).
GLXFBConfig ChooseOwnConfig() {
  ::Display* d = Server().display;
  const int attribs[] = {GLX_X_RENDERABLE,
                         True,
                         GLX_DRAWABLE_TYPE,
                         GLX_WINDOW_BIT,
                         GLX_RENDER_TYPE,
                         GLX_RGBA_BIT,
                         GLX_X_VISUAL_TYPE,
                         GLX_TRUE_COLOR,
                         GLX_DOUBLEBUFFER,
                         True,
                         GLX_RED_SIZE,
                         1,
                         GLX_GREEN_SIZE,
                         1,
                         GLX_BLUE_SIZE,
                         1,
                         None};
  int count = 0;
  GLXFBConfig* matches = glXChooseFBConfig(d, Server().screen, attribs, &count);
  if (matches == nullptr || count == 0) {
    if (matches != nullptr) XFree(matches);
    Fatal("the X server offers no double-buffered OpenGL visual");
  }
  const GLXFBConfig best = PreferScreenDepth(matches, count);
  XFree(matches);
  return best;
}

std::string WindowName(Window w) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(w));
  return text;
}

Window CreateOwnWindow(GLXFBConfig config) {
  Connection& c = Server();
  ::Display* d = c.display;
  XVisualInfo* vi = glXGetVisualFromFBConfig(d, config);
  if (vi == nullptr) Fatal("the OpenGL configuration has no X visual");
  g_saver.colormap = XCreateColormap(d, c.root, vi->visual, AllocNone);
  XSetWindowAttributes attrs{};
  attrs.colormap = g_saver.colormap;
  attrs.background_pixel = 0;
  attrs.border_pixel = 0;
  Window w = XCreateWindow(d, c.root, 0, 0, kOwnWidth, kOwnHeight, 0, vi->depth, InputOutput,
                           vi->visual, CWColormap | CWBackPixel | CWBorderPixel, &attrs);
  XFree(vi);
  XStoreName(d, w, "vellumrig-saver");
  SetWindowClass(w, "vellumrig-saver");
  Atom protocols[] = {c.wmDeleteWindow};
  XSetWMProtocols(d, w, protocols, 1);
  return w;
}

// The root window cannot have a child drawn into in its place (that would be
// a new window on the desktop): one larger than GL draws is refused.
void RefuseUnlessDrawable() {
  if (g_drawable.Fits()) return;
  Fatal("the root window is " + std::to_string(g_saver.width) + " x " +
        std::to_string(g_saver.height) + " pixels, larger than OpenGL draws here (at most " +
        std::to_string(g_drawable.maxWidth()) + " x " + std::to_string(g_drawable.maxHeight()) +
        ")");
}

void Attach(Window w) {
  ::Display* d = Server().display;
  g_saver.window = w;
  XWindowAttributes attrs{};
  Status got = 0;
  // Following the window before reading its size: a change in between then
  // still arrives as an event.
  const int error = TrapXErrors([&] {
    XSelectInput(d, w, StructureNotifyMask | ExposureMask);
    got = XGetWindowAttributes(d, w, &attrs);
  });
  if (error != 0 || got == 0) {
    // A pixmap is a drawable too, but no window: say so. Any other id (one
    // that names nothing, or a font, a cursor...) is no drawable at all.
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    Status drawable = 0;
    const int geometryError = TrapXErrors(
        [&] { drawable = XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth); });
    if (geometryError == 0 && drawable != 0) Fatal(WindowName(w) + " is not a window");
    Fatal("there is no window " + WindowName(w));
  }
  g_windowGone = 0;  // its errors were the trap's to report
  g_saver.width = attrs.width;
  g_saver.height = attrs.height;
  GLXFBConfig config = ConfigForVisual(XVisualIDFromVisual(attrs.visual));
  if (config == nullptr) {
    Fatal("window " + WindowName(w) + " has a visual (" +
          WindowName(XVisualIDFromVisual(attrs.visual)) + ") that OpenGL cannot draw into");
  }
  g_saver.doubleBuffered = ConfigAttrib(config, GLX_DOUBLEBUFFER) != 0;
  GLXContext context = nullptr;
  const int createError =
      TrapXErrors([&] { context = glXCreateNewContext(d, config, GLX_RGBA_TYPE, nullptr, True); });
  if (context == nullptr || createError != 0) {
    if (context != nullptr) glXDestroyContext(d, context);
    Fatal("the X server refused an OpenGL context");
  }
  g_saver.context = context;
  g_drawable.Attach(d, w, attrs.width, attrs.height, w != Server().root);
  const bool made = g_drawable.MakeCurrent(context);
  if (!made) {
    // The window went away in the meantime: nothing to draw for.
    if (g_windowGone) return;
    Fatal("the OpenGL context cannot draw into window " + WindowName(w));
  }
  RefuseUnlessDrawable();
  AdoptCurrentGlContext(context);
}

bool Stopping() { return TerminationSignalCaught() != 0 || g_windowGone != 0 || g_closeRequested; }

struct Pending {
  bool resized = false;
  bool exposed = false;
};

void Handle(const XEvent& event, Pending& pending) {
  if (g_drawable.IsChild(event.xany.window) && event.type == Expose) {
    pending.exposed = true;
    return;
  }
  if (event.xany.window != g_saver.window) return;
  switch (event.type) {
    case ConfigureNotify:
      if (event.xconfigure.width != g_saver.width || event.xconfigure.height != g_saver.height) {
        g_saver.width = event.xconfigure.width;
        g_saver.height = event.xconfigure.height;
        g_drawable.Resize(g_saver.width, g_saver.height);
        RefuseUnlessDrawable();
        pending.resized = true;
      }
      break;
    case Expose:
      if (event.xexpose.count == 0) g_drawable.PaintMargins();
      pending.exposed = true;
      break;
    case MapNotify:
      pending.exposed = true;
      break;
    case DestroyNotify:
      g_windowGone = 1;
      break;
    case ClientMessage:
      if (g_saver.ownWindow && event.xclient.message_type == Server().wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == Server().wmDeleteWindow) {
        g_closeRequested = true;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void OpenSaverWindow(const SaverTarget& target) {
  // Done before main already; called here too so that the saver links it in.
  EnsureStandardFds();
  // The stop's deadline first, so that no signal comes without it.
  EndLikeASaver();
  CatchTerminationSignals();
  Connection& c = Server();
  int eventBase = 0;
  if (!glXQueryExtension(c.display, &g_saver.glxErrorBase, &eventBase)) {
    Fatal("the X server does not offer OpenGL (no GLX extension)");
  }
  g_previousErrorHandler = XSetErrorHandler(OnSaverXError);
  switch (target.kind) {
    case SaverTarget::kWindow:
      Attach(static_cast<Window>(target.window));
      break;
    case SaverTarget::kRoot:
      Attach(c.root);
      break;
    case SaverTarget::kOwnWindow:
      g_saver.ownWindow = true;
      Attach(CreateOwnWindow(ChooseOwnConfig()));
      XMapWindow(c.display, g_saver.window);
      break;
  }
  g_saver.open = true;
  XFlush(c.display);
}

void SaverWindowSize(int& width, int& height) {
  width = g_saver.width;
  height = g_saver.height;
}

SaverEvent WaitSaverEvent(int timeoutMs) {
  ::Display* d = Server().display;
  const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    Pending pending;
    while (!Stopping() && XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      Handle(event, pending);
    }
    if (Stopping()) return SaverEvent::kStop;
    if (pending.resized) return SaverEvent::kResized;
    if (pending.exposed) return SaverEvent::kExposed;
    const std::uint64_t now = MonotonicMs();
    if (now >= deadline) return SaverEvent::kTimeout;
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {TerminationSignalFd(), POLLIN, 0}};
    poll(fds, 2, static_cast<int>(std::min<std::uint64_t>(deadline - now, 60000)));
    TakeTerminationSignals();
  }
}

void SaverShowFrame() {
  // A frame finished as a stop came is not worth the copy to the screen,
  // which at the largest sizes takes the X server seconds.
  if (Stopping() || g_saver.context == nullptr) return;
  if (g_saver.doubleBuffered) {
    glXSwapBuffers(Server().display, g_drawable.drawable());
  } else {
    glFlush();
  }
}

bool SaverStopPending() {
  if (!g_saver.open) return false;
  if (Stopping()) return true;
  // Reads what has arrived without waiting; a failed request on the window
  // reaches the error handler on the way.
  ::Display* d = Server().display;
  XEvent event;
  if (XEventsQueued(d, QueuedAfterReading) > 0 &&
      XCheckTypedWindowEvent(d, g_saver.window, DestroyNotify, &event)) {
    g_windowGone = 1;
  }
  return Stopping();
}

void CloseSaverWindow() {
  if (!g_saver.open) return;
  ArmStopDeadline(0);
  ::Display* d = Server().display;
  AdoptCurrentGlContext(nullptr);
  glXMakeCurrent(d, None, nullptr);
  if (g_saver.context != nullptr) glXDestroyContext(d, g_saver.context);
  g_drawable.Detach();
  if (g_saver.ownWindow) {
    XDestroyWindow(d, g_saver.window);
    if (g_saver.colormap != None) XFreeColormap(d, g_saver.colormap);
  }
  g_saver = Saver{};
  DisconnectServer();
}

void RaiseStopSignal() {
  if (TerminationSignalCaught() == 0) return;
  std::fflush(nullptr);
  EndByStopSignal();
}

}  // namespace platform
