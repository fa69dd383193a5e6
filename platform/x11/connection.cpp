#include "platform/x11/connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/report.h"
#include "platform/system.h"
#include "platform/x11/keyboard_map.h"

namespace platform {
namespace {

Connection g_connection;
int g_trapDepth = 0;
int g_trappedError = 0;

std::string DescribeError(::Display* display, const XErrorEvent& event) {
  char error[128] = "";
  XGetErrorText(display, event.error_code, error, sizeof error);
  // Core requests have names in Xlib's database; extensions' only numbers.
  char request[128] = "";
  const std::string major = std::to_string(event.request_code);
  XGetErrorDatabaseText(display, "XRequest", major.c_str(), "", request, sizeof request);
  char resource[32];
  std::snprintf(resource, sizeof resource, "0x%lx", event.resourceid);
  return "X error " + std::to_string(event.error_code) + " (" + error + ") on request " +
         (request[0] != '\0' ? std::string(request) + " " : std::string()) + "(major " + major +
         ", minor " + std::to_string(event.minor_code) + "), resource " + resource;
}

// Set while an untrapped error is being reported: a strict run ends from
// there, inside Xlib's reply handling, and the clean-up it runs on the way
// out must not wait for a reply itself (Xlib would wait for the reader that
// called the handler, forever).
bool g_reportingError = false;

int OnXError(::Display* display, XErrorEvent* event) {
  if (g_trapDepth > 0) {
    if (g_trappedError == 0) g_trappedError = event->error_code;
    return 0;
  }
  g_reportingError = true;
  UntrappedProtocolError([display, event] { return DescribeError(display, *event); });
  g_reportingError = false;
  return 0;
}

// "<program>: lost the connection to X display <name>\n", composed when the
// display opens so that a signal handler can write it.
char g_lostLine[512];
std::size_t g_lostLineLength = 0;
int g_connectionFd = -1;

// Async-signal-safe: it only writes and exits, so that the fault handler
// below may end the program through it.
[[noreturn]] void ExitLostConnection() {
  // Xlib must not be touched again, and exit handlers of the GL driver would.
  const ssize_t ignored = write(STDERR_FILENO, g_lostLine, g_lostLineLength);
  (void)ignored;
  _exit(1);
}

int OnXIOError(::Display*) {
  // Whatever stdio still holds goes out before the news, in its order.
  std::fflush(stderr);
  ExitLostConnection();
}

// The GL driver talks to the server through its own replies and, unlike Xlib,
// does not check them all: when the server dies during its set-up it can
// dereference a missing reply. A fault while the server's end of the socket
// is closed is that loss, and ends the program as Xlib's loss does; any other
// fault goes back to the handler there was before (the default one, or a
// sanitizer's), which the faulting instruction meets again on return.
struct sigaction g_previousSegv;
struct sigaction g_previousBus;

void OnFault(int signal) {
  pollfd fd{g_connectionFd, POLLIN, 0};
  if (g_connectionFd >= 0 && poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLERR))) {
    ExitLostConnection();
  }
  sigaction(signal, signal == SIGSEGV ? &g_previousSegv : &g_previousBus, nullptr);
}

void InstallFaultHandlers() {
  struct sigaction action {};
  action.sa_handler = OnFault;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_previousSegv);
  sigaction(SIGBUS, &action, &g_previousBus);
}

void SetLostLine(const char* format, const char* name) {
  const int length =
      std::snprintf(g_lostLine, sizeof g_lostLine, format, ProgramName().c_str(), name);
  g_lostLineLength = std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof g_lostLine - 1);
}

}  // namespace

Connection& Server() {
  if (g_connection.display != nullptr) return g_connection;
  const char* env = std::getenv("DISPLAY");
  const char* name = env != nullptr ? env : "";
  // A server that dies during the handshake reaches the I/O error handler
  // from inside XOpenDisplay: that too is a failure to open.
  SetLostLine("%s: cannot open X display \"%s\"\n", name);
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  ::Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    if (*name == '\0') Fatal("cannot open the X display: DISPLAY is not set");
    Fatal(std::string("cannot open X display \"") + name + "\"");
  }
  SetLostLine("%s: lost the connection to X display %s\n", name);
  g_connectionFd = ConnectionNumber(d);
  InstallFaultHandlers();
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
  c.netWmStateFullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  c.netWmStateAbove = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
  c.netWmFullscreenMonitors = XInternAtom(d, "_NET_WM_FULLSCREEN_MONITORS", False);
  c.netSupported = XInternAtom(d, "_NET_SUPPORTED", False);
  c.netSupportingWmCheck = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  c.netWmPid = XInternAtom(d, "_NET_WM_PID", False);
  c.netWmPing = XInternAtom(d, "_NET_WM_PING", False);
  c.motifWmHints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  return c;
}

void DisconnectServer() {
  if (g_connection.display == nullptr) return;
  g_connectionFd = -1;
  ForgetKeyboardOf(g_connection.display);
  XCloseDisplay(g_connection.display);
  g_connection = Connection{};
}

int TrapXErrors(void (*body)(void*), void* context) {
  Connection& c = Server();
  if (g_reportingError) {
    body(context);
    return 0;
  }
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

bool WindowExists(Window window) {
  XWindowAttributes attributes;
  bool exists = false;
  TrapXErrors([&] { exists = XGetWindowAttributes(Server().display, window, &attributes) != 0; });
  return exists;
}

void SetWindowTitle(Window window, const std::string& utf8) {
  Connection& c = Server();
  XChangeProperty(c.display, window, c.netWmName, c.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  // WM_NAME is Latin-1 by convention (or compound text beyond it); Xutf8
  // converts what it can.
  char* list[] = {const_cast<char*>(utf8.c_str())};
  XTextProperty prop;
  if (Xutf8TextListToTextProperty(c.display, list, 1, XStdICCTextStyle, &prop) >= Success) {
    XSetWMName(c.display, window, &prop);
    XFree(prop.value);
  }
}

void SetWindowClass(Window window, const char* resourceName) {
  Connection& c = Server();
  std::string name = resourceName;
  char cls[] = "Vellumrig";
  XClassHint classHint;
  classHint.res_name = name.data();
  classHint.res_class = cls;
  XSetClassHint(c.display, window, &classHint);
  const long pid = getpid();
  XChangeProperty(c.display, window, c.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

bool WindowManagerRunning() {
  Connection& c = Server();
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
  return WindowExists(child);
}

}  // namespace platform
