// Where the program's widgets lie on a Wayland window's surfaces, as pure
// arithmetic: the status bar's pieces, one on each surface it crosses, and
// what of a surface a widget uncovers as it moves or goes. Logical pixels
// throughout. The widgets' own look is platform/widget_layout.h's.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/rect.h"

namespace platform {

// Where a widget's subsurface shows on its parent (the parent's logical
// pixels), and what of the parent it leaves uncovered as that changes: the
// parent's area to damage with the commit that brings the change. A
// compositor may repaint only what it is told is damaged, and sway 1.7
// counts no damage where a subsurface's picture is taken away (a null
// buffer, or a move): its old pixels would stay on screen until something
// else is drawn there.
class WidgetFootprint {
 public:
  // The widget shows at `place` from the next commit on: where it showed
  // before and shows no more (empty when it showed nothing, or `place`
  // still covers that).
  Rect Shown(const Rect& place);
  // The widget shows nothing from the next commit on: where it showed
  // (empty when it showed nothing).
  Rect Hidden();
  bool shown() const { return shown_; }

 private:
  bool shown_ = false;
  Rect place_;
};

// One surface's part of the bar: `onSurface` in that surface's coordinates,
// `inBar` the same pixels in the bar's.
struct BarPiece {
  std::size_t surface = 0;  // index into the rectangles passed
  Rect onSurface;
  Rect inBar;
};

// The bar docks along the bottom of a client area clientWidth x
// clientHeight; `surfaces` are the window's surfaces' rectangles in the
// client area. Each surface the bar crosses gets the piece over it.
std::vector<BarPiece> BarPieces(int clientWidth, int clientHeight, int barHeight,
                                const std::vector<Rect>& surfaces);

}  // namespace platform
