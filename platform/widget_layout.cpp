/*
 * Turns text measurements into rectangles, baselines and colours for the status bar and the help
 * box, and keeps the state of the box's button; it neither draws nor measures. For the box, the
 * count of SplitLines' lines and the measured widths go into LayoutBox, whose button rectangle
 * LookOfButton then divides up. PushButton holds the only state, and its Down() is the kind of
 * value LookOfButton takes as `down`.
 */
#include "platform/widget_layout.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::vector<PanelFrame> PanelFrames(const std::vector<int>& widths, int width, int height) {
  std::vector<PanelFrame> frames;
  const int top = kBarTopMargin;
  const int panelHeight = height - top;
  int left = 0;
  for (std::size_t i = 0; i < widths.size() && left < width; ++i) {
    const bool last = i + 1 == widths.size();
    // With widths {100, 50} on a bar 300 wide, the first frame is 98 wide at 0 and the last runs
    // from 100 to 300. A negative width counts as 0.
    const int right = last ? width : left + std::max(widths[i], 0);
    const int frameWidth = last ? right - left : right - left - kBarPanelGap;
    // Under 2 pixels, `inside` would get a negative size. A skipped panel still moves `left`, so
    // callers must match frames to panels by `panel`, not by position.
    if (frameWidth >= 2 && panelHeight >= 2) {
      PanelFrame f;
      f.panel = i;
      f.frame = Rect{left, top, frameWidth, panelHeight};
      f.inside = Rect{left + 1, top + 1, frameWidth - 2, panelHeight - 2};
      f.textX = left + 1 + kBarTextPadding;
      frames.push_back(f);
    }
    left = right;
  }
  return frames;
}

int BarTextRows(int barHeight) { return std::max(barHeight - kBarTopMargin - 2, 1); }

// A bar of 22 with a line height of 14 and an ascent of 11 gives 2 + 3 + 11 = 16.
int BarBaseline(int barHeight, int lineHeight, int ascent) {
  return kBarTopMargin + (barHeight - kBarTopMargin - lineHeight) / 2 + ascent;
}

BoxMetrics WindowBoxMetrics(double scale) {
  // Halves round away from zero: at scale 1.5 a button 75 wide becomes 113.
  auto scaled = [scale](int pixels) { return static_cast<int>(std::lround(pixels * scale)); };
  const BoxMetrics base;
  BoxMetrics m;
  m.frame = 0;
  m.captionHeight = 0;
  m.margin = scaled(base.margin);
  m.buttonGap = scaled(base.buttonGap);
  m.buttonWidth = scaled(base.buttonWidth);
  m.buttonHeight = scaled(base.buttonHeight);
  m.minWidth = scaled(base.minWidth);
  return m;
}

std::vector<std::string> SplitLines(const std::string& text) {
  // Starting with one line makes empty text one empty line; a final "\n" likewise leaves an empty
  // line at the end.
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
  // With the default metrics, two lines of 15, the longest 200 wide, give inner 224 and width 226;
  // the button lands at (75, 80) and the height is 116.
  const int inner = std::max({textWidth + 2 * m.margin, titleWidth + 2 * m.margin,
                              m.buttonWidth + 2 * m.margin, m.minWidth - 2 * m.frame});
  b.wantedWidth = inner + 2 * m.frame;
  // The minimum width wins over a smaller `maxWidth`. When the box is narrower than it wants, the
  // text's rectangle shrinks and its clip cuts the lines.
  b.width = std::min(b.wantedWidth, std::max(maxWidth, m.minWidth));
  const int innerWidth = b.width - 2 * m.frame;
  const int textHeight = std::max(lineCount, 0) * lineHeight;
  b.caption = Rect{m.frame, m.frame, innerWidth, m.captionHeight};
  const int body = m.frame + m.captionHeight;
  b.text =
      Rect{m.frame + m.margin, body + m.margin, std::max(innerWidth - 2 * m.margin, 0), textHeight};
  b.button = Rect{m.frame + (innerWidth - m.buttonWidth) / 2,
                  body + m.margin + textHeight + m.buttonGap, m.buttonWidth, m.buttonHeight};
  b.textClip = Rect{b.text.x, body, b.text.width, b.button.y - body};
  b.height = b.button.y + b.button.height + m.margin + m.frame;
  return b;
}

ButtonLook LookOfButton(const Rect& button, bool down, int labelWidth, int lineHeight, int ascent) {
  const Rect& k = button;
  ButtonLook l;
  l.bevel = Rect{k.x + 1, k.y + 1, k.width - 2, k.height - 2};
  l.bevelTopLeft = down ? look::kShadow : look::kHighlight;
  l.bevelBottomRight = down ? look::kHighlight : look::kShadow;
  const int shift = down ? 1 : 0;
  l.labelX = k.x + (k.width - labelWidth) / 2 + shift;
  l.labelBaseline = k.y + (k.height - lineHeight) / 2 + ascent + shift;
  // The clip skips the frame and the bevel, one pixel each, and stays put when the label shifts.
  l.labelClip = Rect{k.x + 2, k.y + 2, k.width - 4, k.height - 4};
  return l;
}

bool DismissesBox(Word key) {
  return key == VK_RETURN || key == VK_NUMPAD_ENTER || key == VK_SPACE || key == VK_ESCAPE;
}

bool PushButton::Press(bool over) {
  if (!over) return false;
  pressed_ = hot_ = true;
  return true;
}

// Ignored unless the press began on the button, so dragging off raises it and dragging back sinks
// it again.
bool PushButton::Move(bool over) {
  if (!pressed_ || over == hot_) return false;
  hot_ = over;
  return true;
}

bool PushButton::Release(bool over, bool& clicked) {
  // Written on every path, so the caller never reads an old value.
  clicked = false;
  if (!pressed_) return false;
  pressed_ = false;
  clicked = over;
  return true;
}

}  // namespace platform
