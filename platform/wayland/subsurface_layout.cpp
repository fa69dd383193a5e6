/*
 * Works out which rectangle a moved or hidden widget leaves to be damaged, and cuts the bottom bar
 * into one piece per surface it overlaps.
 */
#include "platform/wayland/subsurface_layout.h"

namespace platform {

Rect WidgetFootprint::Shown(const Rect& place) {
  const Rect was = shown_ ? place_ : Rect{};
  shown_ = !place.Empty();
  place_ = shown_ ? place : Rect{};
  // A partly covered old place is returned whole: going from x 0 to x 50 at width 100 reports all
  // 100 pixels.
  if (was.Empty() || Intersect(was, place_) == was) return Rect{};
  return was;
}

Rect WidgetFootprint::Hidden() {
  const Rect was = shown_ ? place_ : Rect{};
  shown_ = false;
  place_ = Rect{};
  return was;
}

std::vector<BarPiece> BarPieces(int clientWidth, int clientHeight, int barHeight,
                                const std::vector<Rect>& surfaces) {
  std::vector<BarPiece> pieces;
  const Rect bar{0, clientHeight - barHeight, clientWidth, barHeight};
  if (bar.Empty()) return pieces;
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    const Rect& s = surfaces[i];
    const Rect part = Intersect(bar, s);
    if (part.Empty()) continue;
    BarPiece piece;
    piece.surface = i;
    // For a bar at y 1061 and a surface at (1920, 56), the piece starts at y 1005 on the surface
    // and x 1920 in the bar.
    piece.onSurface = Rect{part.x - s.x, part.y - s.y, part.width, part.height};
    piece.inBar = Rect{part.x - bar.x, part.y - bar.y, part.width, part.height};
    pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace platform
