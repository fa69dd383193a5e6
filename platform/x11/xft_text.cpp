/*
 * Opens fonts, measures and clips text, allocates colours and keeps an off-screen pixmap, so that
 * a widget can compose a frame and show it in one copy. A frame starts with BackBuffer::Resize,
 * since there is no pixmap or XftDraw before it; fills, bevels and text drawn through draw() then
 * land on the same pixmap, and CopyToWindow puts it on the window. Colours come from a
 * WidgetColors set up beforehand, which gives both the pixel value for fills and the XftColor for
 * text.
 */
#include "platform/x11/xft_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/posix/fonts.h"

namespace platform {

XftFont* OpenWidgetFont(::Display* display, int screen) {
  NoteWhenNoFont();
  for (const char* name : {"sans-9", "sans", "fixed"}) {
    if (XftFont* font = XftFontOpenName(display, screen, name)) return font;
  }
  return nullptr;
}

XftFont* OpenFontFitting(::Display* display, int screen, int pixels, int maxLineHeight) {
  NoteWhenNoFont();
  constexpr int kSmallest = 6;  // pixels; below this no face is legible anyway
  XftFont* font = nullptr;
  // Holds one candidate at a time, closing the last before opening the next. With pixels 8 and
  // maxLineHeight 9, a size 8 face of line height 10 is closed, and a size 7 face of height 9 is
  // kept. A request below 6 starts at 6, and the size 6 face is returned even when it is still too
  // tall.
  for (int size = std::max(pixels, kSmallest); size >= kSmallest; --size) {
    if (font) XftFontClose(display, font);
    const std::string name = "sans:pixelsize=" + std::to_string(size);
    font = XftFontOpenName(display, screen, name.c_str());
    if (!font || FontLineHeight(font) <= maxLineHeight) break;
  }
  return font ? font : OpenWidgetFont(display, screen);
}

double FontDpi(const XftFont* font) {
  constexpr double kDefaultDpi = 96;
  double dpi = 0;
  if (!font || FcPatternGetDouble(font->pattern, FC_DPI, 0, &dpi) != FcResultMatch || dpi <= 0) {
    return kDefaultDpi;
  }
  return dpi;
}

int FontLineHeight(const XftFont* font) {
  constexpr int kFallbackHeight = 12;  // pixels
  return font ? font->ascent + font->descent : kFallbackHeight;
}

int TextWidth(::Display* display, XftFont* font, const std::string& text) {
  if (!font || text.empty()) return 0;
  XGlyphInfo extents;
  XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8*>(text.data()),
                     static_cast<int>(text.size()), &extents);
  // The advance rather than the inked width, so trailing spaces count and text placed after this
  // one starts in the right place.
  return extents.xOff;
}

void DrawTextClipped(XftDraw* draw, const XftColor& color, XftFont* font, int x, int baseline,
                     const std::string& text, const Rect& clip) {
  XRectangle rect;
  rect.x = static_cast<short>(clip.x);
  rect.y = static_cast<short>(clip.y);
  rect.width = static_cast<unsigned short>(clip.width);
  rect.height = static_cast<unsigned short>(clip.height);
  if (!draw || !font || text.empty() || rect.width == 0 || rect.height == 0) return;
  XftDrawSetClipRectangles(draw, 0, 0, &rect, 1);
  XftDrawStringUtf8(draw, &color, font, x, baseline, reinterpret_cast<const FcChar8*>(text.data()),
                    static_cast<int>(text.size()));
  // The clip stays with the XftDraw, so it is removed here; otherwise later drawing through the
  // same object would be cut to this rectangle.
  XftDrawSetClip(draw, nullptr);
}

WidgetColors::WidgetColors(::Display* display, int screen,
                           std::initializer_list<std::uint32_t> rgbs)
    : display_(display), screen_(screen), rgbs_(rgbs) {
  for (std::uint32_t rgb : rgbs) {
    // XRender channels are 16 bits wide; multiplying by 0x101 maps 0xFF to 0xFFFF.
    XRenderColor value;
    value.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
    value.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
    value.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
    value.alpha = 0xFFFF;
    XftColor color;
    std::memset(&color, 0, sizeof color);
    bool ok = XftColorAllocValue(display, DefaultVisual(display, screen),
                                 DefaultColormap(display, screen), &value, &color);
    if (!ok) {
      color.pixel = BlackPixel(display, screen);
      // The colour was zeroed above, and with alpha 0 the fallback text would be transparent
      // instead of black.
      color.color.alpha = 0xFFFF;
    }
    colors_.push_back(color);
    allocated_.push_back(ok);
  }
}

const XftColor& WidgetColors::Of(std::uint32_t rgb) const {
  // rgbs_, colors_ and allocated_ run in parallel, a failed colour included, so the position found
  // here indexes all three. A colour that was not given to the constructor makes at() throw.
  const auto it = std::find(rgbs_.begin(), rgbs_.end(), rgb);
  return colors_.at(static_cast<std::size_t>(it - rgbs_.begin()));
}

WidgetColors::~WidgetColors() {
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    if (allocated_[i]) {
      XftColorFree(display_, DefaultVisual(display_, screen_), DefaultColormap(display_, screen_),
                   &colors_[i]);
    }
  }
}

BackBuffer::BackBuffer(::Display* display, int screen, Window window)
    : display_(display), screen_(screen), window_(window) {
  XGCValues values;
  // Without this every XCopyArea would queue a NoExpose event for the caller.
  values.graphics_exposures = False;
  gc_ = XCreateGC(display, window, GCGraphicsExposures, &values);
}

BackBuffer::~BackBuffer() {
  if (draw_) XftDrawDestroy(draw_);
  if (pixmap_ != None) XFreePixmap(display_, pixmap_);
  XFreeGC(display_, gc_);
}

bool BackBuffer::Resize(int width, int height) {
  // X rejects a pixmap with a zero side (BadValue), so an empty window still gets one pixel.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (pixmap_ != None && width == width_ && height == height_) return false;
  Pixmap pixmap =
      XCreatePixmap(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height),
                    static_cast<unsigned>(DefaultDepth(display_, screen_)));
  if (draw_) {
    // Retargeting keeps the pointer from draw() valid across resizes, and it comes before the old
    // pixmap is freed so that the XftDraw is not left on a freed one. The new pixmap's contents
    // are undefined: after a true return the whole frame has to be drawn again.
    XftDrawChange(draw_, pixmap);
  } else {
    draw_ = XftDrawCreate(display_, pixmap, DefaultVisual(display_, screen_),
                          DefaultColormap(display_, screen_));
  }
  if (pixmap_ != None) XFreePixmap(display_, pixmap_);
  pixmap_ = pixmap;
  width_ = width;
  height_ = height;
  return true;
}

void BackBuffer::Fill(const XftColor& color, int x, int y, int width, int height) {
  if (pixmap_ == None || width <= 0 || height <= 0) return;
  XSetForeground(display_, gc_, color.pixel);
  XFillRectangle(display_, pixmap_, gc_, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height));
}

void BackBuffer::Bevel(int x, int y, int width, int height, const XftColor& topLeft,
                       const XftColor& bottomRight) {
  if (width <= 0 || height <= 0) return;
  Fill(topLeft, x, y, width, 1);
  Fill(topLeft, x, y, 1, height);
  // Drawn second, so bottomRight takes the two shared corners: for a 10 x 5 frame at (0, 0),
  // pixels (0, 4) and (9, 0).
  Fill(bottomRight, x, y + height - 1, width, 1);
  Fill(bottomRight, x + width - 1, y, 1, height);
}

void BackBuffer::CopyToWindow() {
  if (pixmap_ == None) return;
  XCopyArea(display_, pixmap_, window_, gc_, 0, 0, static_cast<unsigned>(width_),
            static_cast<unsigned>(height_), 0, 0);
}

}  // namespace platform
