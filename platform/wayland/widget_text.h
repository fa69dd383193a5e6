// Text and shapes for the program's own widgets on Wayland, with cairo and
// pango over fontconfig.
//
// Why pango over fontconfig: it shapes every script (HarfBuzz), falls back
// to another face for a character the first lacks, and matches fonts with
// the same fontconfig rules Xft uses, so "sans" at 12 pixels is the face the
// X11 widgets get. FreeType alone would mean writing shaping and fallback.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "platform/rect.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

// 0xRRGGBB as cairo's source colour.
void SetRgb(cairo_t* cr, unsigned rgb);
void FillRect(cairo_t* cr, unsigned rgb, const Rect& r);
// A 1-pixel frame: `topLeft` along the top and left edges, `bottomRight`
// along the bottom and right ones.
void Bevel(cairo_t* cr, const Rect& r, unsigned topLeft, unsigned bottomRight);

// A sans face by pixel size, as the X11 widgets ask fontconfig for it
// ("sans", pixelsize).
class WidgetFont {
 public:
  explicit WidgetFont(int pixels);
  ~WidgetFont();
  WidgetFont(const WidgetFont&) = delete;
  WidgetFont& operator=(const WidgetFont&) = delete;

  int pixels() const { return pixels_; }
  // Ascent + descent, and the ascent, in pixels.
  int LineHeight() const { return ascent_ + descent_; }
  int Ascent() const { return ascent_; }
  // The advance width of UTF-8 `text`, in pixels.
  int Width(const std::string& text) const;
  // Draws `text` in `rgb` with its baseline's origin at (x, baseline),
  // nothing of it outside `clip`.
  void Draw(cairo_t* cr, unsigned rgb, int x, int baseline, const std::string& text,
            const Rect& clip) const;

 private:
  int pixels_;
  PangoFontDescription* description_;
  int ascent_ = 0, descent_ = 0;
};

// The largest sans face from `pixels` down whose line height is at most
// `maxLineHeight` (never under 6 pixels).
std::unique_ptr<WidgetFont> FontFitting(int pixels, int maxLineHeight);

}  // namespace platform
