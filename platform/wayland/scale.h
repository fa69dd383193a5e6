// The arithmetic of drawing one picture over outputs of different scales:
// the form's client area is the outputs' bounding box (logical pixels) at
// the largest scale among them, no larger than GL draws, and each output's
// surface shows its own rectangle of it in a buffer of that output's real
// pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rect.h"

namespace platform {

// A scale of `numerator` / 120, as fractional-scale-v1 sends it.
double PreferredScale(std::uint32_t numerator);

// `logical` pixels at `scale`, rounded half away from zero (how a
// toplevel's buffer size follows from its surface size and a fractional
// scale); at least 1 for a length of at least 1, at most INT_MAX.
int ScaleLength(int logical, double scale);

// An output's real pixels: its current mode (`modeWidth` x `modeHeight`)
// turned by its wl_output transform (0..7; the odd ones turn it a quarter).
void OutputPixels(int modeWidth, int modeHeight, std::int32_t transform, int& width, int& height);

// What a surface of `width` x `height` logical pixels on an output draws
// into. The output: `logicalWidth` x `logicalHeight` (its logical size),
// `pixelWidth` x `pixelHeight` (its real pixels, 0 when unknown) and
// `wholeScale` (wl_output's integer scale, which a compositor without
// fractional scales rounds up). `preferred` is fractional-scale-v1's scale
// for the surface (0 when there is none), `viewporter` whether the
// compositor offers wp_viewporter. The buffer is never wider than
// `largestWidth` or taller than `largestHeight` (GL's largest).
struct BufferInput {
  int width = 0, height = 0;
  int logicalWidth = 0, logicalHeight = 0;
  int pixelWidth = 0, pixelHeight = 0;
  int wholeScale = 1;
  double preferred = 0;
  bool viewporter = false;
  int largestWidth = 16384, largestHeight = 16384;
};
struct BufferPlan {
  int width = 1, height = 1;  // the buffer, pixels
  int bufferScale = 1;        // wl_surface.set_buffer_scale
  // The buffer is shown at the surface's logical size through a viewport
  // (wp_viewport.set_destination): it is not that size times a whole scale.
  bool viewport = false;
};
// With a viewport, the buffer is the surface at the preferred scale, or
// else the output's real pixels (for a surface of the output's logical
// size; another size at the same ratio); without one, the surface at the
// whole scale. A buffer larger than GL draws is scaled down to fit (through
// a viewport; without one, at a smaller whole scale, or cut).
BufferPlan PlanBuffer(const BufferInput& in);

// Client pixels per logical pixel along each axis: `scaleX` x `scaleY`
// (the largest among the surfaces), made smaller, by one factor for both,
// until the `width` x `height` logical bounding box fits in `largestWidth`
// x `largestHeight` client pixels.
void ClientScale(int width, int height, int largestWidth, int largestHeight, double& scaleX,
                 double& scaleY);

// The part of the client area (at `scaleX` x `scaleY`, in the client area's
// pixels) over the logical rectangle `x, y, width, height`, whose
// coordinates count from the client area's top left corner. Neighbouring rectangles get
// neighbouring parts, with no gap and no overlap, whatever the rounding.
Rect ClientPart(int x, int y, int width, int height, double scaleX, double scaleY);
inline Rect ClientPart(int x, int y, int width, int height, double scale) {
  return ClientPart(x, y, width, height, scale, scale);
}

// A point of a surface (surface-local logical coordinates, fractions
// included) in client coordinates, given its part of the client area at
// `scaleX` x `scaleY`; clamped to the part.
void SurfaceToClient(const Rect& part, double scaleX, double scaleY, double x, double y,
                     int& clientX, int& clientY);
inline void SurfaceToClient(const Rect& part, double scale, double x, double y, int& clientX,
                            int& clientY) {
  SurfaceToClient(part, scale, scale, x, y, clientX, clientY);
}

// The bytes of a `width` x `height` picture of `bytesPerPixel`, in size_t;
// false when a side is not positive or the count overflows.
bool PictureBytes(int width, int height, int bytesPerPixel, std::size_t& bytes);

}  // namespace platform
