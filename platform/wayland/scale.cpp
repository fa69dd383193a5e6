/*
 * Converts between logical and client-area pixels by scaling edges and rounding, so that adjoining
 * outputs share the same boundary.
 */
#include "platform/wayland/scale.h"

#include <algorithm>
#include <cmath>

namespace platform {

double PreferredScale(std::uint32_t numerator) { return numerator / 120.0; }

int ScaleLength(int logical, double scale) {
  const long length = std::lround(logical * scale);
  if (logical >= 1 && length < 1) return 1;
  return static_cast<int>(length);
}

ClientRect ClientPart(int x, int y, int width, int height, double scale) {
  // Both edges are scaled, not the width: the right edge of one part is the
  // left edge of its neighbour.
  ClientRect part;
  part.left = ScaleLength(x, scale);
  part.top = ScaleLength(y, scale);
  // At scale 1.25, parts at x = 0 and x = 2, each 2 wide, have edges 0, 3 and 5, hence widths 3
  // and 2. The minimum of 1 also keeps the clamp in SurfaceToClient valid.
  part.width = std::max(ScaleLength(x + width, scale) - part.left, 1);
  part.height = std::max(ScaleLength(y + height, scale) - part.top, 1);
  return part;
}

void SurfaceToClient(const ClientRect& part, double scale, double x, double y, int& clientX,
                     int& clientY) {
  const auto along = [scale](int start, int length, double at) {
    // Floor picks the pixel containing the point; a point on the far edge clamps to the last
    // pixel.
    const double offset = std::floor(at * scale);
    return start + static_cast<int>(std::clamp(offset, 0.0, static_cast<double>(length - 1)));
  };
  clientX = along(part.left, part.width, x);
  clientY = along(part.top, part.height, y);
}

}  // namespace platform
