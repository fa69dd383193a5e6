#include "platform/x11/connection.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace platform {
namespace {

Connection g_connection;
int g_trapDepth = 0;
int g_trappedError = 0;

const char* ProgramName() { return program_invocation_short_name; }

int OnXError(::Display*, XErrorEvent* event) {
  // Protocol errors are not fatal: a request that fails simply has no effect,
  // as the program expects of the window system.
  if (g_trapDepth > 0 && g_trappedError == 0) g_trappedError = event->error_code;
  return 0;
}

int OnXIOError(::Display*) {
  const char* name = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: lost the connection to X display %s\n", ProgramName(),
               name != nullptr ? name : "");
  // Xlib must not be touched again, and exit handlers of the GL driver would.
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

Connection& X() {
  if (g_connection.display != nullptr) return g_connection;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  ::Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') Fatal("cannot open the X display: DISPLAY is not set");
    Fatal(std::string("cannot open X display \"") + name + "\"");
  }
  Connection& c = g_connection;
  c.display = d;
  c.screen = DefaultScreen(d);
  c.root = RootWindow(d, c.screen);
  c.wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
  c.wmDeleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  c.netWmName = XInternAtom(d, "_NET_WM_NAME", False);
  c.utf8String = XInternAtom(d, "UTF8_STRING", False);
  c.netWmState = XInternAtom(d, "_NET_WM_STATE", False);
  c.netWmStateMaxVert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  c.netWmStateMaxHorz = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  c.netSupportingWmCheck = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  c.netWmPid = XInternAtom(d, "_NET_WM_PID", False);
  c.motifWmHints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  return c;
}

bool XConnected() { return g_connection.display != nullptr; }

void XDisconnect() {
  if (g_connection.display == nullptr) return;
  XCloseDisplay(g_connection.display);
  g_connection = Connection{};
}

void Fatal(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", ProgramName(), message.c_str());
  std::fflush(stderr);
  std::exit(1);
}

void NoteOnce(const std::string& topic, const std::string& message) {
  static std::set<std::string> said;
  if (!said.insert(topic).second) return;
  std::fprintf(stderr, "%s: %s\n", ProgramName(), message.c_str());
}

int TrapXErrors(void (*body)(void*), void* context) {
  Connection& c = X();
  XSync(c.display, False);
  const int saved = g_trappedError;
  g_trappedError = 0;
  ++g_trapDepth;
  body(context);
  XSync(c.display, False);
  --g_trapDepth;
  const int error = g_trappedError;
  g_trappedError = saved;
  return error;
}

bool WindowManagerRunning() {
  Connection& c = X();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(c.display, c.root, c.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) != Success) {
    return false;
  }
  Window child = None;
  if (data != nullptr && count == 1 && format == 32) child = *reinterpret_cast<Window*>(data);
  if (data != nullptr) XFree(data);
  if (child == None) return false;
  // A stale property left by a window manager that has gone names a window
  // that no longer exists.
  XWindowAttributes attrs;
  bool alive = false;
  TrapXErrors([&] { alive = XGetWindowAttributes(c.display, child, &attrs) != 0; });
  return alive;
}

}  // namespace platform
