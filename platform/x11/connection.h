// The one connection to the X server and the layer's error sink.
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

// Opens the display named by $DISPLAY once; without one, ends the program
// through Fatal.
Connection& X();
// Closes the display (at the end of the run).
void XDisconnect();

// Ends the program: one line "<program>: <message>" on stderr, status 1.
[[noreturn]] void Fatal(const std::string& message);
// Says once per distinct topic why something degraded (for example why there
// is no picture); later calls with the same topic say nothing.
void NoteOnce(const std::string& topic, const std::string& message);

// Runs `body` while collecting X protocol errors; returns the first error's
// code, 0 when there was none.
int TrapXErrors(void (*body)(void*), void* context);
template <class F>
int TrapXErrors(F&& body) {
  return TrapXErrors([](void* c) { (*static_cast<F*>(c))(); }, &body);
}

// Sets a window's title: _NET_WM_NAME in UTF-8, and WM_NAME converted to the
// traditional encoding as far as it goes.
void SetWindowTitle(Window window, const std::string& utf8);

// True when a window manager that follows the freedesktop conventions runs.
bool WindowManagerRunning();

}  // namespace platform
