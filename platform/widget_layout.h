// The look of the program's own widgets, the status bar and the help box,
// the same on every backend that draws them itself (X11 through Xft,
// Wayland through cairo and pango): their colours, sizes and parts as pure
// arithmetic. Pixels throughout: the X11 window's, Wayland's logical ones
// (the widgets draw them at the surface's scale).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/rect.h"

namespace platform {

// --- The colours, 0xRRGGBB: a classic desktop's face, bevels and text; the
// caption and the frame stand, where the program draws them, for what a
// window manager draws around a box.
namespace look {
constexpr std::uint32_t kFace = 0xF0F0F0;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kShadow = 0xA0A0A0;
constexpr std::uint32_t kHighlight = 0xFFFFFF;
constexpr std::uint32_t kButtonFace = 0xE1E1E1;
constexpr std::uint32_t kButtonFrame = 0x707070;
constexpr std::uint32_t kCaption = 0xFFFFFF;
constexpr std::uint32_t kBoxFrame = 0x707070;
}  // namespace look

// The widgets' text: 9 points at 96 DPI, in pixels. The bar keeps this size
// whatever the screen's density, so that it keeps its height; the box grows
// from it with the DPI on X11, and on Wayland is drawn at the output's scale.
constexpr int kWidgetFontPixels = 12;

// --- The status bar: its face, then one sunken frame per panel.
constexpr int kBarTopMargin = 2;    // pixels of face above the panels
constexpr int kBarPanelGap = 2;     // pixels between one panel's frame and the next
constexpr int kBarTextPadding = 3;  // between a panel's left border and its text

struct PanelFrame {
  std::size_t panel = 0;  // which of the widths
  Rect frame;             // the 1-pixel bevel's outer rectangle, in bar pixels
  Rect inside;            // the text's clip
  int textX = 0;          // the text's left edge
};

// The frames of panels `widths` wide (the last one runs to the bar's right
// end) on a bar `width` x `height`. Panels that start past the right end, or
// whose frame would be under 2 pixels, get none.
std::vector<PanelFrame> PanelFrames(const std::vector<int>& widths, int width, int height);

// The pixel rows inside a panel of a bar `barHeight` tall, which the text's
// font must fit (at least 1).
int BarTextRows(int barHeight);
// The baseline of the panels' text, for a font of `lineHeight` and `ascent`.
int BarBaseline(int barHeight, int lineHeight, int ascent);

// --- The help box: the text's lines and an OK button centred below them;
// where the program draws its frame too (Wayland), a 1-pixel frame and a
// caption with the title above it all.
struct BoxMetrics {
  int frame = 1;
  int captionHeight = 23;
  int margin = 12;     // around the text and below the button
  int buttonGap = 14;  // between the last text line and the button
  int buttonWidth = 75;
  int buttonHeight = 23;
  int minWidth = 180;
};

// The box in a window of its own, whose frame and caption the window
// manager draws (X11): no frame and no caption, the rest at `scale` times
// the 96 DPI sizes.
BoxMetrics WindowBoxMetrics(double scale);

struct BoxLayout {
  int width = 0, height = 0;
  // The width the box's content asks for, which may be more than `width`.
  int wantedWidth = 0;
  Rect caption;
  Rect text;      // where the lines go, top-down at lineHeight each
  Rect textClip;  // the lines' clip: the body above the button
  Rect button;
};

// Lines end at "\r\n" or a bare "\n"; an empty line still takes its height.
std::vector<std::string> SplitLines(const std::string& text);

// The box for `lineCount` lines, the longest `textWidth` wide, each
// `lineHeight` tall, and a title `titleWidth` wide (0 where the title is not
// drawn in the box); no wider than `maxWidth` (but never under the metrics'
// minimum width).
BoxLayout LayoutBox(const BoxMetrics& m, int textWidth, int titleWidth, int lineCount,
                    int lineHeight, int maxWidth);

// The text the box's one button says.
constexpr char kBoxButtonText[] = "OK";

// How OK is drawn: its face, a frame, then a bevel inside, raised, or sunken
// while pressed with the pointer over it; the label centred, one pixel down
// and right while sunken, as on a real key.
struct ButtonLook {
  Rect bevel;  // inside the frame
  std::uint32_t bevelTopLeft = look::kHighlight;
  std::uint32_t bevelBottomRight = look::kShadow;
  int labelX = 0, labelBaseline = 0;
  Rect labelClip;
};
ButtonLook LookOfButton(const Rect& button, bool down, int labelWidth, int lineHeight, int ascent);

// The keys that dismiss the box: Enter, Space and Esc.
bool DismissesBox(Word key);

// The button's state under the pointer's button 1: pressed on it (and still
// held), and whether the pointer is over it now. Each call says whether the
// button's look changed.
class PushButton {
 public:
  // Button 1 went down, over the button or not.
  bool Press(bool over);
  bool Move(bool over);
  // Button 1 came up; `clicked` is set when it was pressed on the button
  // and comes up over it.
  bool Release(bool over, bool& clicked);
  bool Down() const { return pressed_ && hot_; }

 private:
  bool pressed_ = false;
  bool hot_ = false;
};

}  // namespace platform
