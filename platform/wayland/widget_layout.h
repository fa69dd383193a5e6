// Where the program's own widgets go on Wayland, as pure arithmetic: the
// status bar's panels, the bar's pieces on the window's surfaces, and the
// help box's size and parts. Logical pixels throughout; the widgets draw
// them at the surface's scale.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct WidgetRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  bool operator==(const WidgetRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// The intersection of two rectangles (empty when they do not meet).
WidgetRect Intersect(const WidgetRect& a, const WidgetRect& b);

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
  WidgetRect Shown(const WidgetRect& place);
  // The widget shows nothing from the next commit on: where it showed
  // (empty when it showed nothing).
  WidgetRect Hidden();
  bool shown() const { return shown_; }

 private:
  bool shown_ = false;
  WidgetRect place_;
};

// --- The status bar: its face, then one sunken frame per panel.
constexpr int kBarTopMargin = 2;    // pixels of face above the panels
constexpr int kBarPanelGap = 2;     // pixels between one panel's frame and the next
constexpr int kBarTextPadding = 3;  // between a panel's left border and its text
// The bar's text: 9 points at 96 DPI, in pixels, so that the bar keeps its
// height whatever the output's density.
constexpr int kBarFontPixels = 12;

struct PanelFrame {
  std::size_t panel = 0;  // which of the widths
  WidgetRect frame;       // the 1-pixel bevel's outer rectangle, in bar pixels
  WidgetRect inside;      // the text's clip
  int textX = 0;          // the text's left edge
};

// The frames of panels `widths` wide (the last one runs to the bar's right
// end) on a bar `width` x `height`. Panels that start past the right end, or
// whose frame would be under 2 pixels, get none.
std::vector<PanelFrame> PanelFrames(const std::vector<int>& widths, int width, int height);

// One surface's part of the bar: `onSurface` in that surface's coordinates,
// `inBar` the same pixels in the bar's.
struct BarPiece {
  std::size_t surface = 0;  // index into the rectangles passed
  WidgetRect onSurface;
  WidgetRect inBar;
};

// The bar docks along the bottom of a client area clientWidth x
// clientHeight; `surfaces` are the window's surfaces' rectangles in the
// client area. Each surface the bar crosses gets the piece over it.
std::vector<BarPiece> BarPieces(int clientWidth, int clientHeight, int barHeight,
                                const std::vector<WidgetRect>& surfaces);

// --- The help box: a caption with the title, the text's lines, an OK button
// centred below them; a 1-pixel frame around it all.
struct BoxMetrics {
  int frame = 1;
  int captionHeight = 23;
  int margin = 12;     // around the text and below the button
  int buttonGap = 14;  // between the last text line and the button
  int buttonWidth = 75;
  int buttonHeight = 23;
  int minWidth = 180;
};

struct BoxLayout {
  int width = 0, height = 0;
  WidgetRect caption;
  WidgetRect text;  // where the lines go, top-down at lineHeight each
  WidgetRect button;
};

// Lines end at "\r\n" or a bare "\n"; an empty line still takes its height.
std::vector<std::string> SplitLines(const std::string& text);

// The box for `lineCount` lines, the longest `textWidth` wide, each
// `lineHeight` tall, and a title `titleWidth` wide; no wider than
// `maxWidth` (but never under the metrics' minimum width).
BoxLayout LayoutBox(const BoxMetrics& m, int textWidth, int titleWidth, int lineCount,
                    int lineHeight, int maxWidth);

// A rectangle width x height centred in `area`, kept inside it where it fits.
WidgetRect CentredIn(const WidgetRect& area, int width, int height);

}  // namespace platform
