// What the screen savers ask of the platform beyond forms: that the main
// form be drawn into the window a screen-saver host hands over (or the root
// window, or a window of its own, or over every monitor), and that it end as
// hosts expect.
//
// X11 (the embedded saver):
// On a window it does not own the saver only draws: the form's window never
// maps, raises, resizes or re-cursors it and selects no input on it, only
// its size changes, exposure and destruction, which any number of clients
// may follow. Its destruction closes the form. Its OpenGL pixel format is
// the one that draws into the window's own visual; a window larger than
// OpenGL draws gets a child window GL draws into, which has no cursor of its
// own and takes no input either. The root window gets no such child: one
// larger than OpenGL draws is refused, now or after the screen grows.
//
// Windows (NAME.scr): kWindow is the preview of the Screen Saver Settings
// dialog, a child window filling the host's window (another program's),
// taking no input and never the focus, following its size and closing when
// it goes. kFullScreen is one borderless topmost window over the virtual
// screen (every monitor, taskbars included) with the pointer hidden, which
// closes when the user comes back: a key, a mouse button, the wheel, a
// pointer move of more than 3 pixels from where the pointer was first seen
// (in either direction), losing activation, a close or the session ending.
// Windows' own request to start a screen saver is ignored while it runs.
//
// Each backend's saver fills the saver slots of its table (backend.h); on
// one without a saver UseSaverWindow ends the program with one line and
// status 1. What only the Windows saver asks of the system (its command
// line, the registry, its settings dialog) is platform/win32/saver_services.h.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct SaverTarget {
  enum Kind {
    kOwnWindow,   // a window of its own, as the form describes it
    kWindow,      // the window `window` names, which a host made
    kRoot,        // the screen's root window (X11; elsewhere a window of its own)
    kFullScreen,  // over every monitor (Windows; elsewhere a window of its own)
  };
  Kind kind = kOwnWindow;
  std::uint64_t window = 0;  // X window id or window handle, for kWindow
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

// A part of the saver's window that shows the whole picture, in OpenGL's
// window coordinates (pixels from the bottom left corner).
struct SaverViewport {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where the saver's window of client size width x height shows the picture:
// one viewport per monitor for kFullScreen (each monitor shows the picture as
// a screen of its own of that size would), else the whole client area.
std::vector<SaverViewport> SaverViewports(int width, int height);

}  // namespace platform
