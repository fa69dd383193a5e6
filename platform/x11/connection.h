// The one connection to the X server, its atoms and its error handling.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform {

struct Connection {
  ::Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Atom wmProtocols = 0;
  Atom wmDeleteWindow = 0;
  Atom netWmName = 0;
  Atom utf8String = 0;
  Atom netWmState = 0;
  Atom netWmStateMaxVert = 0;
  Atom netWmStateMaxHorz = 0;
  Atom netWmStateFullscreen = 0;
  Atom netWmStateAbove = 0;
  Atom netWmFullscreenMonitors = 0;
  Atom netSupported = 0;
  Atom netSupportingWmCheck = 0;
  Atom netWmPid = 0;
  Atom netWmPing = 0;
  Atom motifWmHints = 0;
};

// The connection, opened on first use to the display named by $DISPLAY;
// without one, the program ends through Fatal. A lost connection ends it
// with one line on stderr and status 1.
Connection& Server();
// Closes the display (at the end of the run).
void DisconnectServer();

// Runs `body` while collecting X protocol errors; returns the first error's
// code, 0 when there was none. Errors outside such traps go to
// UntrappedProtocolError (report.h). Called while such an error is being
// reported (a strict run ending from there), it only runs `body` and
// returns 0.
int TrapXErrors(void (*body)(void*), void* context);
template <class F>
int TrapXErrors(F&& body) {
  return TrapXErrors([](void* c) { (*static_cast<F*>(c))(); }, &body);
}

// Whether `window` still exists on the server (a round trip).
bool WindowExists(Window window);

// Sets a window's title: _NET_WM_NAME in UTF-8, and WM_NAME converted to the
// traditional encoding as far as it goes.
void SetWindowTitle(Window window, const std::string& utf8);
// Names a window of this program for window managers: its class
// (`resourceName`, "Vellumrig") and the process that owns it (_NET_WM_PID).
void SetWindowClass(Window window, const char* resourceName);

// True when a window manager that follows the freedesktop conventions runs.
bool WindowManagerRunning();

}  // namespace platform
