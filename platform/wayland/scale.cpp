#include "platform/wayland/scale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

double PreferredScale(std::uint32_t numerator) { return numerator / 120.0; }

int ScaleLength(int logical, double scale) {
  const double length = std::round(static_cast<double>(logical) * scale);
  if (logical >= 1 && length < 1) return 1;
  if (length >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (length <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(length);
}

void OutputPixels(int modeWidth, int modeHeight, std::int32_t transform, int& width, int& height) {
  const bool quarter = (transform & 1) != 0;
  width = quarter ? modeHeight : modeWidth;
  height = quarter ? modeWidth : modeHeight;
}

namespace {

// `length` x `scale` as a 64-bit count, so that no product overflows.
std::int64_t Times(int length, int scale) {
  return static_cast<std::int64_t>(length) * static_cast<std::int64_t>(scale);
}

}  // namespace

BufferPlan PlanBuffer(const BufferInput& in) {
  const int width = std::max(in.width, 1), height = std::max(in.height, 1);
  const int whole = std::max(in.wholeScale, 1);
  const int largestWidth = std::max(in.largestWidth, 1);
  const int largestHeight = std::max(in.largestHeight, 1);
  BufferPlan plan;
  std::int64_t w = Times(width, whole), h = Times(height, whole);
  plan.bufferScale = whole;
  if (in.viewporter && in.preferred > 0) {
    w = ScaleLength(width, in.preferred);
    h = ScaleLength(height, in.preferred);
    plan.bufferScale = 1;
    plan.viewport = true;
  } else if (in.viewporter && in.pixelWidth > 0 && in.pixelHeight > 0 && in.logicalWidth > 0 &&
             in.logicalHeight > 0) {
    // The output's real pixels, which a compositor that rounds the scale up
    // to a whole one (or scales below 1) does not tell through the scale.
    if (width == in.logicalWidth && height == in.logicalHeight) {
      w = in.pixelWidth;
      h = in.pixelHeight;
    } else {
      w = ScaleLength(width, static_cast<double>(in.pixelWidth) / in.logicalWidth);
      h = ScaleLength(height, static_cast<double>(in.pixelHeight) / in.logicalHeight);
    }
    if (w != Times(width, whole) || h != Times(height, whole)) {
      plan.bufferScale = 1;
      plan.viewport = true;
    }
  }
  if (w > largestWidth || h > largestHeight) {
    if (in.viewporter) {
      // One factor for both sides: the picture keeps its shape.
      const double factor = std::min(static_cast<double>(largestWidth) / static_cast<double>(w),
                                     static_cast<double>(largestHeight) / static_cast<double>(h));
      w = std::min<std::int64_t>(largestWidth, std::max<std::int64_t>(1, std::llround(w * factor)));
      h = std::min<std::int64_t>(largestHeight,
                                 std::max<std::int64_t>(1, std::llround(h * factor)));
      plan.bufferScale = 1;
      plan.viewport = true;
    } else {
      // A smaller whole scale, down to 1; a surface larger than GL draws
      // even at 1 gets the largest buffer, which the compositor shows at
      // its size, not stretched.
      int scale = whole;
      while (scale > 1 &&
             (Times(width, scale) > largestWidth || Times(height, scale) > largestHeight))
        --scale;
      plan.bufferScale = scale;
      w = std::min<std::int64_t>(Times(width, scale), largestWidth);
      h = std::min<std::int64_t>(Times(height, scale), largestHeight);
    }
  }
  plan.width = static_cast<int>(std::max<std::int64_t>(w, 1));
  plan.height = static_cast<int>(std::max<std::int64_t>(h, 1));
  return plan;
}

void ClientScale(int width, int height, int largestWidth, int largestHeight, double& scaleX,
                 double& scaleY) {
  if (scaleX <= 0) scaleX = 1;
  if (scaleY <= 0) scaleY = 1;
  const int w = std::max(width, 1), h = std::max(height, 1);
  const int largestW = std::max(largestWidth, 1), largestH = std::max(largestHeight, 1);
  double factor = 1;
  factor = std::min(factor, largestW / (w * scaleX));
  factor = std::min(factor, largestH / (h * scaleY));
  if (factor >= 1) return;
  scaleX *= factor;
  scaleY *= factor;
  // Rounding may still give one pixel too many: a hair smaller, a few times
  // at most.
  for (int i = 0;
       i < 64 && (ScaleLength(w, scaleX) > largestW || ScaleLength(h, scaleY) > largestH); ++i) {
    scaleX = std::nextafter(scaleX, 0.0) * (1 - 1e-12);
    scaleY = std::nextafter(scaleY, 0.0) * (1 - 1e-12);
  }
}

Rect ClientPart(int x, int y, int width, int height, double scaleX, double scaleY) {
  // Both edges are scaled, not the width: the right edge of one part is the
  // left edge of its neighbour.
  Rect part;
  part.x = ScaleLength(x, scaleX);
  part.y = ScaleLength(y, scaleY);
  part.width = std::max(ScaleLength(x + width, scaleX) - part.x, 1);
  part.height = std::max(ScaleLength(y + height, scaleY) - part.y, 1);
  return part;
}

void SurfaceToClient(const Rect& part, double scaleX, double scaleY, double x, double y,
                     int& clientX, int& clientY) {
  const auto along = [](int start, int length, double scale, double at) {
    const double offset = std::floor(at * scale);
    return start + static_cast<int>(std::clamp(offset, 0.0, static_cast<double>(length - 1)));
  };
  clientX = along(part.x, part.width, scaleX, x);
  clientY = along(part.y, part.height, scaleY, y);
}

bool PictureBytes(int width, int height, int bytesPerPixel, std::size_t& bytes) {
  if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return false;
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  const std::size_t b = static_cast<std::size_t>(bytesPerPixel);
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  if (w > most / h || w * h > most / b) return false;
  bytes = w * h * b;
  return true;
}

}  // namespace platform
