// What the embedded screen saver asks of the platform beyond forms: that its
// main form be drawn into the window a screen-saver host hands over (or the
// root window, or a window of its own), and that it end as hosts expect.
//
// On a window it does not own the saver only draws: the form's window never
// maps, raises, resizes or re-cursors it and selects no input on it, only
// its size changes, exposure and destruction, which any number of clients
// may follow. Its destruction closes the form. Its OpenGL pixel format is
// the one that draws into the window's own visual; a window larger than
// OpenGL draws gets a child window GL draws into, which has no cursor of its
// own and takes no input either. The root window gets no such child: one
// larger than OpenGL draws is refused, now or after the screen grows.
#pragma once

#include <cstdint>

namespace platform {

struct SaverTarget {
  enum Kind {
    kOwnWindow,  // a window of its own, as the form describes it
    kWindow,     // the window `window` names, which a host made
    kRoot,       // the screen's root window
  };
  Kind kind = kOwnWindow;
  std::uint64_t window = 0;  // X window id, for kWindow
};

// Called before Application->Initialize: the main form, created next, is
// the saver's window on `target`. From now on a stop's clean-up gets a
// bounded time (400 ms), after which the stop signal itself ends the
// process, and every failure to attach to the target or to give it an
// OpenGL context ends the program with one line on stderr and status 1.
void UseSaverWindow(const SaverTarget& target);

// When a termination signal stopped the saver, ends the process by that same
// signal, with its default action: a host tells a saver it stopped from one
// that failed by how the process ended (a saver ending with a status after
// SIGTERM is "abnormal" to XScreenSaver). Returns when no signal came.
void RaiseStopSignal();

}  // namespace platform
