// The embedded screen saver's window: one that a screen-saver host hands the
// saver (or the root window, or one the saver opens for itself), with an
// OpenGL context current on it, and the few things a saver waits for.
//
// The saver takes no input. On a window it does not own it only draws: it
// never maps, raises, resizes or re-cursors that window and selects no input
// events on it, only its size changes, exposure and destruction, which any
// number of clients may follow. A window larger than OpenGL draws gets a
// child window that GL draws into (see platform/x11/gl_drawable.h), which
// has no cursor of its own and takes no input either.
#pragma once

#include <cstdint>

namespace platform {

struct SaverTarget {
  enum Kind {
    kOwnWindow,  // a window of its own, 800 x 600, closed by the window manager
    kWindow,     // the window `window` names, which a host made
    kRoot,       // the screen's root window
  };
  Kind kind = kOwnWindow;
  std::uint64_t window = 0;  // X window id, for kWindow
};

enum class SaverEvent {
  kTimeout,  // the wait's time ran out
  kResized,  // the window has a new size (SaverWindowSize)
  kExposed,  // the window's content was lost and must be drawn again
  kStop,     // a termination signal came, or the window is gone
};

// Connects to the display, attaches to the target and makes current an
// OpenGL context made on the window's own visual. Also catches SIGTERM,
// SIGHUP and SIGINT, which from then on make the saver stop (see
// RaiseStopSignal); from a stop on, what is left of the frame and the
// clean-up get 400 ms, after which the stop signal itself ends the process,
// even inside a call into the GL driver (see platform/posix/stop_deadline.h).
// A missing display, window or OpenGL configuration ends the program with
// one line on stderr and status 1; so does a root window larger than OpenGL
// draws, now or after a change of the screen's size.
void OpenSaverWindow(const SaverTarget& target);

// The window's size in pixels, as last reported.
void SaverWindowSize(int& width, int& height);

// Waits up to `timeoutMs` milliseconds (0: only looks) and reports the first
// of: a stop, a new size, an exposure, the time running out. Several size
// changes or exposures that are already queued are reported as one.
SaverEvent WaitSaverEvent(int timeoutMs);

// Shows the frame drawn since the last one.
void SaverShowFrame();

// True once a termination signal has come or the window is known to be gone.
// Cheap enough to ask between the parts of a long frame; it reads what the X
// server has already sent without waiting. False while no saver window is open.
bool SaverStopPending();

// Releases the context, closes the saver's own window if it has one, and
// disconnects from the display.
void CloseSaverWindow();

// When a termination signal stopped the saver, ends the process by that same
// signal, with its default action: a host tells a saver it stopped from one
// that failed by how the process ended (a saver ending with a status after
// SIGTERM is "abnormal" to XScreenSaver). Returns when no signal came.
void RaiseStopSignal();

}  // namespace platform
