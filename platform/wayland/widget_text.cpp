/*
 * Paints the widgets' fills, one-pixel bevels and text with cairo and pango. WidgetFont holds one
 * font description at a fixed pixel size; Width and Draw build their layouts from it the same way,
 * one on a shared measuring context and the other on the target. FontFitting tries sizes downwards
 * until a line fits the height given.
 */
#include "platform/wayland/widget_text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/posix/fonts.h"

namespace platform {

void SetRgb(cairo_t* cr, unsigned rgb) {
  // The colour is 0xRRGGBB: 0xFF8000 gives 1.0, about 0.502 and 0.
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

void FillRect(cairo_t* cr, unsigned rgb, const Rect& r) {
  if (r.Empty()) return;
  SetRgb(cr, rgb);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_fill(cr);
}

void Bevel(cairo_t* cr, const Rect& r, unsigned topLeft, unsigned bottomRight) {
  if (r.Empty()) return;
  FillRect(cr, topLeft, Rect{r.x, r.y, r.width, 1});
  FillRect(cr, topLeft, Rect{r.x, r.y, 1, r.height});
  // Drawn after the top and left edges, so the top right and bottom left corners take the
  // bottomRight colour.
  FillRect(cr, bottomRight, Rect{r.x, r.y + r.height - 1, r.width, 1});
  FillRect(cr, bottomRight, Rect{r.x + r.width - 1, r.y, 1, r.height});
}

// --- Text

namespace {

// A cairo context for measuring, on a 1 x 1 image: the same kind of target
// the widgets draw on, so that widths measured here are those drawn.
cairo_t* Measuring() {
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  static cairo_t* cr = cairo_create(surface);
  return cr;
}

// The caller owns the layout and must unref it.
PangoLayout* LayoutFor(cairo_t* cr, const PangoFontDescription* description,
                       const std::string& text) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

}  // namespace

WidgetFont::WidgetFont(int pixels)
    : pixels_(pixels), description_(pango_font_description_from_string("Sans")) {
  NoteWhenNoFont();
  // An absolute size is in device units, so the screen's DPI does not change it.
  pango_font_description_set_absolute_size(description_, pixels * PANGO_SCALE);
  PangoContext* context = pango_cairo_create_context(Measuring());
  PangoFontMetrics* metrics = pango_context_get_metrics(context, description_, nullptr);
  // Ascent and descent are each rounded up to whole pixels, so a fraction is not cut off: 11.2
  // counts as 12.
  ascent_ = static_cast<int>(
      std::ceil(pango_font_metrics_get_ascent(metrics) / static_cast<double>(PANGO_SCALE)));
  descent_ = static_cast<int>(
      std::ceil(pango_font_metrics_get_descent(metrics) / static_cast<double>(PANGO_SCALE)));
  pango_font_metrics_unref(metrics);
  g_object_unref(context);
}

WidgetFont::~WidgetFont() { pango_font_description_free(description_); }

int WidgetFont::Width(const std::string& text) const {
  if (text.empty()) return 0;
  PangoLayout* layout = LayoutFor(Measuring(), description_, text);
  PangoRectangle logical;
  // The logical extents, unlike the ink ones, count trailing spaces.
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return logical.width;
}

void WidgetFont::Draw(cairo_t* cr, unsigned rgb, int x, int baseline, const std::string& text,
                      const Rect& clip) const {
  if (text.empty() || clip.Empty()) return;
  // Save and restore keep the clip and the colour from reaching the caller's later drawing.
  cairo_save(cr);
  cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
  cairo_clip(cr);
  PangoLayout* layout = LayoutFor(cr, description_, text);
  SetRgb(cr, rgb);
  // Pango draws from the layout's top, so its own baseline is taken off, in whole pixels: baseline
  // 20 with a layout baseline of 11.5 starts at 9.
  cairo_move_to(cr, x, baseline - pango_layout_get_baseline(layout) / PANGO_SCALE);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_restore(cr);
}

std::unique_ptr<WidgetFont> FontFitting(int pixels, int maxLineHeight) {
  constexpr int kSmallest = 6;  // pixels; below this no face is legible anyway
  std::unique_ptr<WidgetFont> font;
  // The loop runs at least once, so the result is never null. When no size fits, the 6-pixel font
  // is returned although its lines are taller than maxLineHeight.
  for (int size = std::max(pixels, kSmallest); size >= kSmallest; --size) {
    font = std::make_unique<WidgetFont>(size);
    if (font->LineHeight() <= maxLineHeight) break;
  }
  return font;
}

}  // namespace platform
