// Covering the screen with a borderless maximised window, and maximising
// other windows, through the window manager's EWMH states
// (_NET_WM_STATE_FULLSCREEN, _NET_WM_STATE_ABOVE, the maximised states) and
// _NET_WM_FULLSCREEN_MONITORS, or by the window's own size where no window
// manager runs. ChooseCoverMethod is pure, so that it can be checked without
// a display.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

#include "platform/screen_layout.h"

namespace platform {

// How a borderless maximised window covers the screen:
//  - kSelf: no window manager runs, so the window sizes itself to the root
//    window (every monitor);
//  - kFullscreen: the window manager's full-screen state, above docks, on
//    one monitor: all there is to cover, or all the window manager gives;
//  - kFullscreenMonitors: the same, stretched over every monitor with
//    _NET_WM_FULLSCREEN_MONITORS;
//  - kSpan: for window managers that cannot stretch a full-screen window but
//    keep windows above others (_NET_WM_STATE_ABOVE): an undecorated window
//    of all the monitors' size kept above the rest, which they treat as an
//    old-style full-screen window. (Where the window manager does not keep
//    that size, the window asks to be full-screen on one monitor.)
// Without that, a window manager arranges windows its own way (a tiling
// one, which also hides new windows behind a full-screen one) and gives a
// full-screen window one monitor.
enum class CoverMethod { kSelf, kFullscreen, kFullscreenMonitors, kSpan };
struct WindowManagerTraits {
  bool running = false;
  bool fullscreenMonitors = false;  // _NET_WM_FULLSCREEN_MONITORS
  bool above = false;               // _NET_WM_STATE_ABOVE
};
CoverMethod ChooseCoverMethod(const WindowManagerTraits& wm, std::size_t monitorCount);

// How one window covers the screen, and keeps it covered as the screen
// changes.
class ScreenCover {
 public:
  // Chooses how to cover the screen as it is now, before `window` is
  // mapped: sets its initial state and normal hints, moves and sizes it, and
  // follows the root window's size. Returns the area it now has.
  Rect Begin(Window window);
  // The window is mapped, `width` x `height`: asks the window manager for
  // what the initial state did not bring.
  void Mapped(Window window, int width, int height);
  // The root window changed size (a RandR mode switch, a monitor added).
  void ScreenChanged(Window window, bool mapped, int width, int height);

 private:
  // Chooses how to cover the screen as it is now and where the window goes.
  Rect Plan();
  void Complete(Window window, int width, int height);

  CoverMethod method_ = CoverMethod::kSelf;
  std::vector<Rect> monitors_;  // as last planned for
  bool pending_ = false;        // Complete is due once the window is mapped
};

// Shows `window` maximised: the window manager's maximised states, or, where
// none runs, the root window's size, which `width` and `height` then get.
void Maximize(Window window, int& width, int& height);

}  // namespace platform
