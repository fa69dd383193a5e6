/*
 * Computes overlaps and centred placements, taking right and bottom edges as exclusive.
 */
#include "platform/rect.h"

#include <algorithm>

namespace platform {

Rect Intersect(const Rect& a, const Rect& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that only share an edge do not meet.
  if (right <= left || bottom <= top) return Rect{};
  return Rect{left, top, right - left, bottom - top};
}

Rect CentredCutToFit(const Rect& area, int width, int height) {
  Rect r;
  // A negative area size counts as 0, because std::clamp needs a lower bound that is not above the
  // upper one.
  r.width = std::clamp(width, 0, std::max(area.width, 0));
  r.height = std::clamp(height, 0, std::max(area.height, 0));
  r.x = area.x + (area.width - r.width) / 2;
  r.y = area.y + (area.height - r.height) / 2;
  return r;
}

Rect CentredKeepingSize(const Rect& area, int width, int height) {
  Rect r{area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
  // A width of 140 on an area 100 wide at 0 gives x = -20, moved back to 0.
  r.x = std::max(r.x, area.x);
  r.y = std::max(r.y, area.y);
  return r;
}

}  // namespace platform
