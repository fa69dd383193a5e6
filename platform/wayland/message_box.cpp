#include "platform/wayland/message_box.h"

#include <algorithm>
#include <cmath>

#include "platform/keys.h"

namespace platform {
namespace {

// The X11 box's colours, 0xRRGGBB; the caption and the frame stand for what
// a window manager draws around the box there.
constexpr unsigned kFaceRgb = 0xF0F0F0;
constexpr unsigned kTextRgb = 0x000000;
constexpr unsigned kButtonFaceRgb = 0xE1E1E1;
constexpr unsigned kButtonFrameRgb = 0x707070;
constexpr unsigned kShadowRgb = 0xA0A0A0;
constexpr unsigned kHighlightRgb = 0xFFFFFF;
constexpr unsigned kCaptionRgb = 0xFFFFFF;
constexpr unsigned kFrameRgb = 0x707070;

// 9 points at 96 DPI. The box keeps its logical size on every output; a
// denser output draws it at its scale instead.
constexpr int kFontPixels = 12;

const char kButtonText[] = "OK";

WaylandMessageBox* g_open = nullptr;

}  // namespace

WaylandMessageBox* WaylandMessageBox::Open() { return g_open; }

WaylandMessageBox::WaylandMessageBox(wl_surface* parent, const WidgetRect& area,
                                     const std::string& title, const std::string& text)
    : surface_(parent),
      font_(std::make_unique<WidgetFont>(kFontPixels)),
      title_(title),
      lines_(SplitLines(text)),
      outer_(g_open) {
  g_open = this;
  int textWidth = 0;
  for (const std::string& line : lines_) textWidth = std::max(textWidth, font_->Width(line));
  const BoxMetrics metrics;
  layout_ = LayoutBox(metrics, textWidth, font_->Width(title_), static_cast<int>(lines_.size()),
                      font_->LineHeight(), area.width);
  place_ = CentredIn(area, layout_.width, layout_.height);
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
    FillRect(cr, kFaceRgb, WidgetRect{0, 0, b.width, b.height});
    Bevel(cr, WidgetRect{0, 0, b.width, b.height}, kFrameRgb, kFrameRgb);
    // The caption: the title, left, on a white band with a shadow line below.
    FillRect(cr, kCaptionRgb, b.caption);
    FillRect(cr, kShadowRgb,
             WidgetRect{b.caption.x, b.caption.y + b.caption.height - 1, b.caption.width, 1});
    const int lineHeight = font.LineHeight();
    const WidgetRect titleClip{b.caption.x, b.caption.y, b.caption.width, b.caption.height - 1};
    font.Draw(cr, kTextRgb, b.text.x,
              b.caption.y + (b.caption.height - 1 - lineHeight) / 2 + font.Ascent(), title_,
              titleClip);
    // The text, one line under the other, clipped to the box's body.
    const WidgetRect textClip{b.text.x, b.caption.y + b.caption.height, b.text.width,
                              b.button.y - (b.caption.y + b.caption.height)};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      font.Draw(cr, kTextRgb, b.text.x, b.text.y + static_cast<int>(i) * lineHeight + font.Ascent(),
                lines_[i], textClip);
    }
    // OK: a raised button, sunken while pressed with the pointer over it.
    const bool down = pressed_ && hot_;
    const WidgetRect& k = b.button;
    FillRect(cr, kButtonFaceRgb, k);
    Bevel(cr, k, kButtonFrameRgb, kButtonFrameRgb);
    const WidgetRect inner{k.x + 1, k.y + 1, k.width - 2, k.height - 2};
    Bevel(cr, inner, down ? kShadowRgb : kHighlightRgb, down ? kHighlightRgb : kShadowRgb);
    // A pressed button's label moves one pixel down and right, as on a real key.
    const int shift = down ? 1 : 0;
    font.Draw(cr, kTextRgb, k.x + (k.width - font.Width(kButtonText)) / 2 + shift,
              k.y + (k.height - lineHeight) / 2 + font.Ascent() + shift, kButtonText,
              WidgetRect{k.x + 2, k.y + 2, k.width - 4, k.height - 4});
  });
}

void WaylandMessageBox::Key(Word key) {
  if (key == VK_RETURN || key == VK_NUMPAD_ENTER || key == VK_SPACE || key == VK_ESCAPE) {
    dismissed_ = true;
  }
}

void WaylandMessageBox::PointerButton(TMouseButton button, bool down, double x, double y) {
  if (button != mbLeft) return;
  const bool over =
      layout_.button.Contains(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  if (down) {
    if (!over) return;
    pressed_ = hot_ = true;
    Paint();
  } else if (pressed_) {
    pressed_ = false;
    if (over) dismissed_ = true;
    Paint();
  }
}

void WaylandMessageBox::PointerMotion(double x, double y) {
  if (!pressed_) return;
  const bool over =
      layout_.button.Contains(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  if (over != hot_) {
    hot_ = over;
    Paint();
  }
}

}  // namespace platform
