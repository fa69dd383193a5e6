// Text and colour helpers shared by the Xft-drawn widgets (status bar,
// message box).
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/rect.h"

namespace platform {

// Opens the widgets' font, a sans face at about 9 points, falling back to any
// sans and then to "fixed". Points follow the display's DPI (Xft.dpi), so the
// text grows on a high-DPI screen. Returns nullptr only when the system has no
// usable font at all (which posix/fonts.h says once on stderr); every helper
// below accepts a null font and then draws nothing.
XftFont* OpenWidgetFont(::Display* display, int screen);

// Opens a sans face by pixel size, which no DPI setting changes: the largest
// size from `pixels` down whose line height is at most `maxLineHeight`
// pixels, so that the text fits a row of fixed height. Falls back as
// OpenWidgetFont does when no sans face opens.
XftFont* OpenFontFitting(::Display* display, int screen, int pixels, int maxLineHeight);

// The DPI that `font` was opened for (Xft.dpi, or the screen's own); 96 when
// the font does not say or is null.
double FontDpi(const XftFont* font);

// Line height of `font` in pixels (ascent + descent); a small default when
// the font is null so that layouts still have a sensible size.
int FontLineHeight(const XftFont* font);

// Advance width of UTF-8 `text` in pixels.
int TextWidth(::Display* display, XftFont* font, const std::string& text);

// Draws UTF-8 `text` with its baseline origin at (x, baseline), nothing of it
// outside `clip` (drawable coordinates, pixels).
void DrawTextClipped(XftDraw* draw, const XftColor& color, XftFont* font, int x, int baseline,
                     const std::string& text, const Rect& clip);

// Colours in the screen's default visual and colormap, given as 0xRRGGBB,
// allocated together and freed together. A colour the server cannot give
// falls back to black (and is not freed).
class WidgetColors {
 public:
  WidgetColors(::Display* display, int screen, std::initializer_list<std::uint32_t> rgbs);
  ~WidgetColors();
  WidgetColors(const WidgetColors&) = delete;
  WidgetColors& operator=(const WidgetColors&) = delete;

  // The colour allocated for `rgb`, one of those given.
  const XftColor& Of(std::uint32_t rgb) const;

 private:
  ::Display* display_;
  int screen_;
  std::vector<std::uint32_t> rgbs_;
  std::vector<XftColor> colors_;
  std::vector<bool> allocated_;
};

// An off-screen pixmap the size of a window, with a GC and an XftDraw on it.
// A widget draws a whole frame here and copies it to the window in one
// request, so the window never shows a half-drawn frame. The window must use
// the screen's default visual and depth.
class BackBuffer {
 public:
  BackBuffer(::Display* display, int screen, Window window);
  ~BackBuffer();
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;

  // Makes the pixmap width x height pixels (at least 1 x 1), recreating it
  // only when the size differs. Returns true when it was recreated.
  bool Resize(int width, int height);
  XftDraw* draw() const { return draw_; }

  void Fill(const XftColor& color, int x, int y, int width, int height);
  // A 1-pixel frame: `topLeft` along the top and left edges, `bottomRight`
  // along the bottom and right ones. Sunken or raised depends on the colours.
  void Bevel(int x, int y, int width, int height, const XftColor& topLeft,
             const XftColor& bottomRight);
  void CopyToWindow();

 private:
  ::Display* display_;
  int screen_;
  Window window_;
  GC gc_;
  Pixmap pixmap_ = None;
  XftDraw* draw_ = nullptr;
  int width_ = 0;   // pixels
  int height_ = 0;  // pixels
};

}  // namespace platform
