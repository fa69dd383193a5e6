// The geometry of a desktop of one or more monitors: where a screen-covering
// window and a dialog go. Pure functions, so that the layouts can be checked
// without a display.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

// A rectangle in root-window pixels.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  bool Contains(const ScreenRect& r) const {
    return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
  }
  bool operator==(const ScreenRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// The smallest rectangle around all of `monitors`; empty for none.
ScreenRect BoundingRect(const std::vector<ScreenRect>& monitors);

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
SpanningMonitors OutermostMonitors(const std::vector<ScreenRect>& monitors);

// The monitor holding the point, else the first (the primary one); 0 for none.
std::size_t MonitorAt(const std::vector<ScreenRect>& monitors, int x, int y);

// Pixels that two rectangles share.
long OverlapArea(const ScreenRect& a, const ScreenRect& b);

// The monitor for a dialog of a window at `owner` (empty when there is no
// owner on screen), with the pointer at (px, py): the pointer's monitor when
// the owner shows there, else the monitor with the most of the owner, else
// the pointer's monitor.
std::size_t DialogMonitor(const std::vector<ScreenRect>& monitors, const ScreenRect& owner, int px,
                          int py);

// A width × height box centred on `area`, kept wholly inside it: a box larger
// than the area is cut down to the area's size.
ScreenRect CentredIn(const ScreenRect& area, int width, int height);

}  // namespace platform
