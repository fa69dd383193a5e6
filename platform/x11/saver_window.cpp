// The saver's window on X and GLX.
//
// A host's window was made by another client, on a visual of its choosing, so
// the context is made on that visual and nothing of the window is changed.
// This client follows the window's structure (size, destruction) and
// exposure, which any number of clients may select; button presses only one
// client may select, and the hosts do, so the saver never asks for input.
#include "platform/saver_window.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/posix/standard_fds.h"
#include "platform/x11/adopted_context.h"
#include "platform/x11/connection.h"
#include "platform/x11/gl_drawable.h"
#include "platform/x11/stop_deadline.h"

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

volatile sig_atomic_t g_stopSignal = 0;  // the first termination signal, 0 while none came
volatile sig_atomic_t g_windowGone = 0;
bool g_closeRequested = false;  // the window manager closed the saver's own window
int g_wakePipe[2] = {-1, -1};
XErrorHandler g_previousErrorHandler = nullptr;

void OnStopSignal(int number) {
  if (g_stopSignal == 0) g_stopSignal = number;
  ArmStopDeadline(number);
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  const ssize_t ignored = write(g_wakePipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

// Ends the process by `signal`'s default action, as a host expects of a
// saver it stopped. Async-signal-safe.
void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

// How the saver ends when its clean-up after a stop has run out of time:
// as the stop signal's default action ends a process, as hosts expect of a
// saver they stop; with status 0 when its window went away.
void EndStoppedSaver(int signal) {
  if (signal == 0) _exit(0);
  EndBySignal(signal);
  _exit(128 + signal);
}

void CatchStopSignals() {
  if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) Fatal("cannot create a pipe for signals");
  EnableStopDeadline(kStopDeadlineMs, EndStoppedSaver);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A write to a server that has gone must fail with EPIPE, so that Xlib
  // reports the lost connection, rather than kill the saver silently.
  signal(SIGPIPE, SIG_IGN);
}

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

int ConfigAttrib(GLXFBConfig config, int attribute) {
  int value = 0;
  glXGetFBConfigAttrib(X().display, config, attribute, &value);
  return value;
}

// The screen's best configuration for an RGBA, double-buffered window, with
// a visual of the screen's own depth when there is one (for the own window).
GLXFBConfig ChooseOwnConfig() {
  ::Display* d = X().display;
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
  GLXFBConfig* matches = glXChooseFBConfig(d, X().screen, attribs, &count);
  if (matches == nullptr || count == 0) {
    if (matches != nullptr) XFree(matches);
    Fatal("the X server offers no double-buffered OpenGL visual");
  }
  GLXFBConfig best = matches[0];
  for (int i = 0; i < count; ++i) {
    XVisualInfo* vi = glXGetVisualFromFBConfig(d, matches[i]);
    const bool plain = vi != nullptr && vi->depth == DefaultDepth(d, X().screen);
    if (vi != nullptr) XFree(vi);
    if (plain) {
      best = matches[i];
      break;
    }
  }
  XFree(matches);
  return best;
}

// The configuration that can draw into windows of visual `visual`: RGBA,
// double-buffered if any is, then with the fewest extra buffers. Null when
// the visual has none.
GLXFBConfig ConfigForVisual(VisualID visual) {
  ::Display* d = X().display;
  int count = 0;
  GLXFBConfig* all = glXGetFBConfigs(d, X().screen, &count);
  GLXFBConfig best = nullptr;
  int bestScore = -1;
  for (int i = 0; i < count; ++i) {
    GLXFBConfig c = all[i];
    if (static_cast<VisualID>(ConfigAttrib(c, GLX_VISUAL_ID)) != visual) continue;
    if (!(ConfigAttrib(c, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)) continue;
    if (!(ConfigAttrib(c, GLX_RENDER_TYPE) & GLX_RGBA_BIT)) continue;
    if (ConfigAttrib(c, GLX_STEREO)) continue;
    // Double buffering keeps half-drawn frames off the screen; the depth
    // buffer only costs memory, since the saver never tests depth.
    const int score = (ConfigAttrib(c, GLX_DOUBLEBUFFER) ? 4 : 0) +
                      (ConfigAttrib(c, GLX_DEPTH_SIZE) == 0 ? 2 : 0) +
                      (ConfigAttrib(c, GLX_STENCIL_SIZE) == 0 ? 1 : 0);
    if (score > bestScore) {
      best = c;
      bestScore = score;
    }
  }
  if (all != nullptr) XFree(all);
  return best;
}

std::string WindowName(Window w) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(w));
  return text;
}

Window CreateOwnWindow(GLXFBConfig config) {
  Connection& c = X();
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
  XClassHint classHint;
  char name[] = "vellumrig-saver";
  char cls[] = "Vellumrig";
  classHint.res_name = name;
  classHint.res_class = cls;
  XSetClassHint(d, w, &classHint);
  Atom protocols[] = {c.wmDeleteWindow};
  XSetWMProtocols(d, w, protocols, 1);
  const long pid = getpid();
  XChangeProperty(d, w, c.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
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
  ::Display* d = X().display;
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
  g_drawable.Attach(d, w, attrs.width, attrs.height, w != X().root);
  const bool made = g_drawable.MakeCurrent(context);
  if (!made) {
    // The window went away in the meantime: nothing to draw for.
    if (g_windowGone) return;
    Fatal("the OpenGL context cannot draw into window " + WindowName(w));
  }
  RefuseUnlessDrawable();
  AdoptCurrentContext(context);
}

std::uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

bool Stopping() { return g_stopSignal != 0 || g_windowGone != 0 || g_closeRequested; }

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
      if (g_saver.ownWindow && event.xclient.message_type == X().wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == X().wmDeleteWindow) {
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
  CatchStopSignals();
  Connection& c = X();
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
  ::Display* d = X().display;
  const std::uint64_t deadline = NowMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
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
    const std::uint64_t now = NowMs();
    if (now >= deadline) return SaverEvent::kTimeout;
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
    poll(fds, 2, static_cast<int>(std::min<std::uint64_t>(deadline - now, 60000)));
    char drained[16];
    while (read(g_wakePipe[0], drained, sizeof drained) > 0) {
    }
  }
}

void SaverShowFrame() {
  // A frame finished as a stop came is not worth the copy to the screen,
  // which at the largest sizes takes the X server seconds.
  if (Stopping() || g_saver.context == nullptr) return;
  if (g_saver.doubleBuffered) {
    glXSwapBuffers(X().display, g_drawable.drawable());
  } else {
    glFlush();
  }
}

bool SaverStopPending() {
  if (!g_saver.open) return false;
  if (Stopping()) return true;
  // Reads what has arrived without waiting; a failed request on the window
  // reaches the error handler on the way.
  ::Display* d = X().display;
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
  ::Display* d = X().display;
  AdoptCurrentContext(nullptr);
  glXMakeCurrent(d, None, nullptr);
  if (g_saver.context != nullptr) glXDestroyContext(d, g_saver.context);
  g_drawable.Detach();
  if (g_saver.ownWindow) {
    XDestroyWindow(d, g_saver.window);
    if (g_saver.colormap != None) XFreeColormap(d, g_saver.colormap);
  }
  g_saver = Saver{};
  XDisconnect();
}

void RaiseStopSignal() {
  const int number = g_stopSignal;
  if (number == 0) return;
  std::fflush(nullptr);
  EndBySignal(number);
}

}  // namespace platform
