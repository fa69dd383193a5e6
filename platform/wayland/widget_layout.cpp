/*
 * Works out in plain integer arithmetic where the bar's panels, the bar's pieces and the help box
 * go. Only WidgetFootprint keeps state: it remembers the last place shown, and each change returns
 * the area of the parent to repaint. It and BarPieces build on Intersect, whose all-zero result
 * for rectangles that do not meet lets them test for emptiness alone.
 */
#include "platform/wayland/widget_layout.h"

#include <algorithm>

namespace platform {

WidgetRect Intersect(const WidgetRect& a, const WidgetRect& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that merely share an edge count as not meeting.
  if (right <= left || bottom <= top) return WidgetRect{};
  return WidgetRect{left, top, right - left, bottom - top};
}

WidgetRect WidgetFootprint::Shown(const WidgetRect& place) {
  const WidgetRect was = shown_ ? place_ : WidgetRect{};
  shown_ = !place.Empty();
  place_ = shown_ ? place : WidgetRect{};
  // The old place comes back whole or not at all: growing from 100 x 20 to 120 x 20 at the same
  // corner returns nothing, while a move 10 to the right returns all 100 x 20.
  if (was.Empty() || Intersect(was, place_) == was) return WidgetRect{};
  return was;
}

WidgetRect WidgetFootprint::Hidden() {
  const WidgetRect was = shown_ ? place_ : WidgetRect{};
  shown_ = false;
  place_ = WidgetRect{};
  return was;
}

std::vector<PanelFrame> PanelFrames(const std::vector<int>& widths, int width, int height) {
  std::vector<PanelFrame> frames;
  const int top = kBarTopMargin;
  const int panelHeight = height - top;
  int left = 0;
  for (std::size_t i = 0; i < widths.size() && left < width; ++i) {
    const bool last = i + 1 == widths.size();
    // A negative width counts as 0, so left never steps back. On a bar 300 wide, widths 100 and 50
    // give frames 98 wide at 0 and 200 wide at 100.
    const int right = last ? width : left + std::max(widths[i], 0);
    const int frameWidth = last ? right - left : right - left - kBarPanelGap;
    if (frameWidth >= 2 && panelHeight >= 2) {
      PanelFrame f;
      // Skipped panels leave no entry, so a frame has to carry its panel's index.
      f.panel = i;
      f.frame = WidgetRect{left, top, frameWidth, panelHeight};
      f.inside = WidgetRect{left + 1, top + 1, frameWidth - 2, panelHeight - 2};
      f.textX = left + 1 + kBarTextPadding;
      frames.push_back(f);
    }
    left = right;
  }
  return frames;
}

std::vector<BarPiece> BarPieces(int clientWidth, int clientHeight, int barHeight,
                                const std::vector<WidgetRect>& surfaces) {
  std::vector<BarPiece> pieces;
  const WidgetRect bar{0, clientHeight - barHeight, clientWidth, barHeight};
  if (bar.Empty()) return pieces;
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    const WidgetRect& s = surfaces[i];
    const WidgetRect part = Intersect(bar, s);
    if (part.Empty()) continue;
    BarPiece piece;
    piece.surface = i;
    piece.onSurface = WidgetRect{part.x - s.x, part.y - s.y, part.width, part.height};
    piece.inBar = WidgetRect{part.x - bar.x, part.y - bar.y, part.width, part.height};
    pieces.push_back(piece);
  }
  return pieces;
}

std::vector<std::string> SplitLines(const std::string& text) {
  // Starting with one line makes empty text one empty line, and a final newline leaves an empty
  // line after it.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

BoxLayout LayoutBox(const BoxMetrics& m, int textWidth, int titleWidth, int lineCount,
                    int lineHeight, int maxWidth) {
  BoxLayout b;
  const int inner = std::max({textWidth + 2 * m.margin, titleWidth + 2 * m.margin,
                              m.buttonWidth + 2 * m.margin, m.minWidth - 2 * m.frame});
  // The cap may leave less room than the text asked for; the text rectangle below then narrows
  // with the box.
  b.width = std::min(inner + 2 * m.frame, std::max(maxWidth, m.minWidth));
  const int innerWidth = b.width - 2 * m.frame;
  const int textHeight = std::max(lineCount, 0) * lineHeight;
  b.caption = WidgetRect{m.frame, m.frame, innerWidth, m.captionHeight};
  const int body = m.frame + m.captionHeight;
  b.text = WidgetRect{m.frame + m.margin, body + m.margin, std::max(innerWidth - 2 * m.margin, 0),
                      textHeight};
  b.button = WidgetRect{m.frame + (innerWidth - m.buttonWidth) / 2,
                        body + m.margin + textHeight + m.buttonGap, m.buttonWidth, m.buttonHeight};
  // With the default metrics, three lines of 16 put the button at 24 + 12 + 48 + 14 = 98 and make
  // the height 98 + 23 + 12 + 1 = 134.
  b.height = b.button.y + b.button.height + m.margin + m.frame;
  return b;
}

WidgetRect CentredIn(const WidgetRect& area, int width, int height) {
  WidgetRect r{area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width,
               height};
  // A rectangle larger than the area starts at its top left corner and runs over to the right and
  // below.
  r.x = std::max(r.x, area.x);
  r.y = std::max(r.y, area.y);
  return r;
}

}  // namespace platform
