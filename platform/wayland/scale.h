// The arithmetic of drawing one picture over outputs of different scales:
// the form's client area is the outputs' bounding box (logical pixels) at
// the largest scale among them, and each output's surface shows its own
// rectangle of it in a buffer at that output's scale.
#pragma once

#include <cstdint>

namespace platform {

// A scale of `numerator` / 120, as fractional-scale-v1 sends it.
double PreferredScale(std::uint32_t numerator);

// `logical` pixels at `scale`, rounded half away from zero (how a
// toplevel's buffer size follows from its surface size and a fractional
// scale); at least 1 for a length of at least 1.
int ScaleLength(int logical, double scale);

// A rectangle in the client area, in the client area's pixels.
struct ClientRect {
  int left = 0, top = 0, width = 0, height = 0;
};

// The part of the client area (at `scale`) over the logical rectangle
// `x, y, width, height`, whose coordinates count from the client area's top
// left corner. Neighbouring rectangles get neighbouring parts, with no gap
// and no overlap, whatever the rounding.
ClientRect ClientPart(int x, int y, int width, int height, double scale);

// A point of a surface (surface-local logical coordinates, fractions
// included) in client coordinates, given its part of the client area at
// `scale`; clamped to the part.
void SurfaceToClient(const ClientRect& part, double scale, double x, double y, int& clientX,
                     int& clientY);

}  // namespace platform
