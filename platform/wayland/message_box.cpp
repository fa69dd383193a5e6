/*
 * Lays out a modal box once from its measured text, draws it on a surface of its own and turns
 * keys and left-button events into one dismissed flag. The constructor measures, places and
 * paints; after that, pointer events repaint only when the button's state changes. Dismissal does
 * no more than set the flag: the surface is hidden by the destructor, so the box's owner decides
 * when it goes.
 */
#include "platform/wayland/message_box.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// The innermost box of a chain linked through outer_: each box saves the previous one and puts it
// back when destroyed, so nested boxes must end in the reverse order of their creation.
WaylandMessageBox* g_open = nullptr;

}  // namespace

WaylandMessageBox* WaylandMessageBox::Open() { return g_open; }

WaylandMessageBox::WaylandMessageBox(wl_surface* parent, const Rect& area, const std::string& title,
                                     const std::string& text)
    : surface_(parent),
      font_(std::make_unique<WidgetFont>(kWidgetFontPixels)),
      title_(title),
      lines_(SplitLines(text)),
      outer_(g_open) {
  g_open = this;
  int textWidth = 0;
  for (const std::string& line : lines_) textWidth = std::max(textWidth, font_->Width(line));
  const BoxMetrics metrics;
  layout_ = LayoutBox(metrics, textWidth, font_->Width(title_), static_cast<int>(lines_.size()),
                      font_->LineHeight(), area.width);
  place_ = CentredKeepingSize(area, layout_.width, layout_.height);
  Paint();
}

WaylandMessageBox::~WaylandMessageBox() {
  g_open = outer_;
  surface_.Hide();
}

void WaylandMessageBox::Paint() {
  shown_ = surface_.Show(place_, [this](cairo_t* cr) {
    const BoxLayout& b = layout_;
    const WidgetFont& font = *font_;
    FillRect(cr, look::kFace, Rect{0, 0, b.width, b.height});
    Bevel(cr, Rect{0, 0, b.width, b.height}, look::kBoxFrame, look::kBoxFrame);
    // The caption: the title, left, on a white band with a shadow line below.
    FillRect(cr, look::kCaption, b.caption);
    FillRect(cr, look::kShadow,
             Rect{b.caption.x, b.caption.y + b.caption.height - 1, b.caption.width, 1});
    const int lineHeight = font.LineHeight();
    // One row short of the caption, so that the title cannot paint over the shadow line. Centring
    // leaves that row out too: in a caption 21 high with lines of 14, the title starts (21 - 1 -
    // 14) / 2 = 3 rows down.
    const Rect titleClip{b.caption.x, b.caption.y, b.caption.width, b.caption.height - 1};
    font.Draw(cr, look::kText, b.text.x,
              b.caption.y + (b.caption.height - 1 - lineHeight) / 2 + font.Ascent(), title_,
              titleClip);
    // The text, one line under the other, clipped to the box's body.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      font.Draw(cr, look::kText, b.text.x,
                b.text.y + static_cast<int>(i) * lineHeight + font.Ascent(), lines_[i], b.textClip);
    }
    const ButtonLook k = LookOfButton(b.button, button_.Down(), font.Width(kBoxButtonText),
                                      lineHeight, font.Ascent());
    FillRect(cr, look::kButtonFace, b.button);
    Bevel(cr, b.button, look::kButtonFrame, look::kButtonFrame);
    Bevel(cr, k.bevel, k.bevelTopLeft, k.bevelBottomRight);
    font.Draw(cr, look::kText, k.labelX, k.labelBaseline, kBoxButtonText, k.labelClip);
  });
}

void WaylandMessageBox::Key(Word key) {
  if (DismissesBox(key)) dismissed_ = true;
}

bool WaylandMessageBox::OverButton(double x, double y) const {
  // Rounded down, not towards zero: a point at -0.5 is in column -1, outside the surface, where a
  // plain cast would make it column 0.
  return layout_.button.Contains(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

void WaylandMessageBox::PointerButton(TMouseButton button, bool down, double x, double y) {
  if (button != mbLeft) return;
  bool clicked = false;
  const bool changed =
      down ? button_.Press(OverButton(x, y)) : button_.Release(OverButton(x, y), clicked);
  if (clicked) dismissed_ = true;
  if (changed) Paint();
}

void WaylandMessageBox::PointerMotion(double x, double y) {
  if (button_.Move(OverButton(x, y))) Paint();
}

}  // namespace platform
