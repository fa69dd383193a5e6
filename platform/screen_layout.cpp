/*
 * Computes placements on a desktop whose rectangles exclude their right and bottom edges, x +
 * width and y + height. DialogMonitor combines MonitorAt and OverlapArea to choose a monitor. The
 * index functions return 0 for an empty list too, so a caller must check for monitors before using
 * the index.
 */
#include "platform/screen_layout.h"

#include <algorithm>

namespace platform {

ScreenRect BoundingRect(const std::vector<ScreenRect>& monitors) {
  if (monitors.empty()) return ScreenRect{};
  int left = monitors[0].x, top = monitors[0].y;
  int right = left + monitors[0].width, bottom = top + monitors[0].height;
  for (const ScreenRect& m : monitors) {
    left = std::min(left, m.x);
    top = std::min(top, m.y);
    right = std::max(right, m.x + m.width);
    bottom = std::max(bottom, m.y + m.height);
  }
  // Monitors 1280x1024 at (-1280, 0) and 1920x1080 at (0, 0) give x -1280, width 3200, height
  // 1080.
  return ScreenRect{left, top, right - left, bottom - top};
}

SpanningMonitors OutermostMonitors(const std::vector<ScreenRect>& monitors) {
  SpanningMonitors s;
  for (std::size_t i = 1; i < monitors.size(); ++i) {
    const ScreenRect& m = monitors[i];
    if (m.y < monitors[s.top].y) s.top = i;
    if (m.y + m.height > monitors[s.bottom].y + monitors[s.bottom].height) s.bottom = i;
    if (m.x < monitors[s.left].x) s.left = i;
    if (m.x + m.width > monitors[s.right].x + monitors[s.right].width) s.right = i;
  }
  return s;
}

std::size_t MonitorAt(const std::vector<ScreenRect>& monitors, int x, int y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].Contains(x, y)) return i;
  }
  return 0;
}

long OverlapArea(const ScreenRect& a, const ScreenRect& b) {
  const long width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const long height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  // Both sides are tested first because two negative gaps would multiply to a positive area.
  return width > 0 && height > 0 ? width * height : 0;
}

std::size_t DialogMonitor(const std::vector<ScreenRect>& monitors, const ScreenRect& owner, int px,
                          int py) {
  const std::size_t pointer = MonitorAt(monitors, px, py);
  if (monitors.empty() || owner.width <= 0 || owner.height <= 0) return pointer;
  if (OverlapArea(monitors[pointer], owner) > 0) return pointer;
  std::size_t best = pointer;
  long bestArea = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const long area = OverlapArea(monitors[i], owner);
    // Strictly greater, so equal shares go to the earlier monitor and no overlap leaves the
    // pointer's.
    if (area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  return best;
}

ScreenRect CentredIn(const ScreenRect& area, int width, int height) {
  ScreenRect r;
  // The inner max keeps clamp's upper bound from falling below 0, which would be undefined
  // behaviour.
  r.width = std::clamp(width, 0, std::max(area.width, 0));
  r.height = std::clamp(height, 0, std::max(area.height, 0));
  r.x = area.x + (area.width - r.width) / 2;
  r.y = area.y + (area.height - r.height) / 2;
  return r;
}

}  // namespace platform
