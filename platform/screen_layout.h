// The geometry of a desktop of one or more monitors: where a screen-covering
// window and a dialog go, with monitors as rectangles in root-window pixels.
// Pure functions, so that the layouts can be checked without a display.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/rect.h"

namespace platform {

// The smallest rectangle around all of `monitors`; empty for none.
Rect BoundingRect(const std::vector<Rect>& monitors);

// The four monitors (indices into `monitors`) whose top, bottom, left and
// right edges are the outermost: what a window manager needs to stretch a
// full-screen window over all of them (_NET_WM_FULLSCREEN_MONITORS). Of
// monitors sharing an outermost edge the first listed is named.
struct SpanningMonitors {
  std::size_t top = 0;
  std::size_t bottom = 0;
  std::size_t left = 0;
  std::size_t right = 0;
};
SpanningMonitors OutermostMonitors(const std::vector<Rect>& monitors);

// The monitor holding the point, else the first (the primary one); 0 for none.
std::size_t MonitorAt(const std::vector<Rect>& monitors, int x, int y);

// Pixels that two rectangles share.
long OverlapArea(const Rect& a, const Rect& b);

// The monitor for a dialog of a window at `owner` (empty when there is no
// owner on screen), with the pointer at (px, py): the pointer's monitor when
// the owner shows there, else the monitor with the most of the owner, else
// the pointer's monitor.
std::size_t DialogMonitor(const std::vector<Rect>& monitors, const Rect& owner, int px, int py);

}  // namespace platform
