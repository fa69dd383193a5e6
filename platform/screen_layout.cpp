/*
 * Relates monitors, points and windows using nothing but the rectangles passed in. Monitors are
 * answered as indices into the caller's list, and 0 is also the answer for an empty list, so an
 * index alone does not prove that a monitor exists. DialogMonitor builds on MonitorAt and
 * OverlapArea.
 */
#include "platform/screen_layout.h"

#include <algorithm>

namespace platform {

Rect BoundingRect(const std::vector<Rect>& monitors) {
  if (monitors.empty()) return Rect{};
  // Starting from a monitor rather than from 0 keeps the origin out of a desktop that does not
  // touch it.
  int left = monitors[0].x, top = monitors[0].y;
  int right = left + monitors[0].width, bottom = top + monitors[0].height;
  for (const Rect& m : monitors) {
    left = std::min(left, m.x);
    top = std::min(top, m.y);
    right = std::max(right, m.x + m.width);
    bottom = std::max(bottom, m.y + m.height);
  }
  return Rect{left, top, right - left, bottom - top};
}

SpanningMonitors OutermostMonitors(const std::vector<Rect>& monitors) {
  SpanningMonitors s;
  for (std::size_t i = 1; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    // Strict comparisons keep the earlier monitor when edges are level.
    if (m.y < monitors[s.top].y) s.top = i;
    if (m.y + m.height > monitors[s.bottom].y + monitors[s.bottom].height) s.bottom = i;
    if (m.x < monitors[s.left].x) s.left = i;
    if (m.x + m.width > monitors[s.right].x + monitors[s.right].width) s.right = i;
  }
  return s;
}

std::size_t MonitorAt(const std::vector<Rect>& monitors, int x, int y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].Contains(x, y)) return i;
  }
  return 0;
}

long OverlapArea(const Rect& a, const Rect& b) {
  const long width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const long height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  // Both sides are tested, since two negative gaps would multiply to a positive area.
  return width > 0 && height > 0 ? width * height : 0;
}

std::size_t DialogMonitor(const std::vector<Rect>& monitors, const Rect& owner, int px, int py) {
  const std::size_t pointer = MonitorAt(monitors, px, py);
  // The empty list must leave here, before `pointer` is used as an index.
  if (monitors.empty() || owner.width <= 0 || owner.height <= 0) return pointer;
  if (OverlapArea(monitors[pointer], owner) > 0) return pointer;
  std::size_t best = pointer;
  long bestArea = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const long area = OverlapArea(monitors[i], owner);
    // With no overlap anywhere `best` stays the pointer's monitor; equal areas keep the earlier
    // one.
    if (area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace platform
