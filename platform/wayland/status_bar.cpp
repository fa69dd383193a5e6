/*
 * Keeps the bar in step with the window's surfaces as a set of subsurface pieces, each showing its
 * own section. SetLayout only stores the layout; Sync splits the bar with BarPieces, matches the
 * result to the pieces it already has and draws the undrawn ones through Render. Render and
 * ClientPoint use the sizes the last Sync stored.
 */
#include "platform/wayland/status_bar.h"

#include <algorithm>
#include <cmath>

namespace platform {
void WaylandStatusBar::Sync(int clientWidth, int clientHeight, const std::vector<Parent>& parents) {
  const StatusBarLayout& layout = layout_;
  std::vector<int> widths;
  std::vector<std::string> texts;
  for (const PanelLayout& p : layout.panels) {
    widths.push_back(p.width);
    texts.push_back(p.text);
  }
  const int width = std::max(clientWidth, 1);
  const int height = std::max(layout.height, 1);
  // A difference here marks every piece for redrawing, so it is worked out before the members are
  // overwritten.
  const bool changed = widths != widths_ || texts != texts_ || width != width_ ||
                       height != height_ || clientHeight != clientHeight_;
  widths_ = std::move(widths);
  texts_ = std::move(texts);
  width_ = width;
  height_ = height;
  clientHeight_ = clientHeight;

  // The pieces: one per configured surface the bar crosses.
  std::vector<Rect> places;
  // Runs parallel to places: BarPiece::surface indexes this filtered list, not parents, so a
  // skipped parent must be missing from both.
  std::vector<const Parent*> ready;
  for (const Parent& p : parents) {
    if (!p.configured || p.surface == nullptr) continue;
    places.push_back(p.place);
    ready.push_back(&p);
  }
  std::vector<Piece> pieces;
  for (const BarPiece& bp : BarPieces(width, clientHeight, height, places)) {
    wl_surface* parent = ready[bp.surface]->surface;
    // A piece is matched by its parent surface and moved out of pieces_, so an unchanged one keeps
    // its drawn flag and is not redrawn.
    auto old = std::find_if(pieces_.begin(), pieces_.end(),
                            [parent](const Piece& p) { return p.surface->parent() == parent; });
    Piece piece;
    if (old != pieces_.end()) {
      piece = std::move(*old);
      pieces_.erase(old);
    } else {
      piece.surface = std::make_unique<WidgetSurface>(parent);
    }
    if (changed || !(piece.onParent == bp.onSurface) || !(piece.inBar == bp.inBar)) {
      piece.drawn = false;
    }
    piece.onParent = bp.onSurface;
    piece.inBar = bp.inBar;
    pieces.push_back(std::move(piece));
  }
  // What is left lies on no surface now; destroyed, its subsurface goes at once.
  pieces_ = std::move(pieces);

  // Clearing drawn makes the bar draw again when it comes back, even with the same panels.
  if (visible_ && !layout.visible) {
    for (Piece& p : pieces_) {
      p.surface->Hide();
      p.drawn = false;
    }
  }
  visible_ = layout.visible;
  if (!visible_) return;
  for (Piece& p : pieces_) {
    if (p.drawn) continue;
    const Rect inBar = p.inBar;
    // When Show returns false the piece stays undrawn, and the next Sync with a visible bar tries
    // again.
    p.drawn = p.surface->Show(p.onParent, [this, inBar](cairo_t* cr) {
      // Render draws in whole-bar coordinates; the shift brings this piece's section to the
      // origin.
      cairo_translate(cr, -inBar.x, -inBar.y);
      Render(cr);
    });
  }
}

void WaylandStatusBar::Render(cairo_t* cr) {
  std::unique_ptr<WidgetFont>& font = font_;
  // The font for the panels' inner height, the text's clip.
  const int rows = BarTextRows(height_);
  if (font == nullptr || rows != fontRows_) {
    font = FontFitting(kWidgetFontPixels, rows);
    fontRows_ = rows;
  }
  FillRect(cr, look::kFace, Rect{0, 0, width_, height_});
  const int baseline = BarBaseline(height_, font->LineHeight(), font->Ascent());
  const std::vector<PanelFrame> frames = PanelFrames(widths_, width_, height_);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Bevel(cr, frames[i].frame, look::kShadow, look::kHighlight);
    font->Draw(cr, look::kText, frames[i].textX, baseline, texts_[frames[i].panel],
               frames[i].inside);
  }
}

bool WaylandStatusBar::Owns(wl_surface* surface) const {
  return surface != nullptr &&
         std::any_of(pieces_.begin(), pieces_.end(),
                     [surface](const Piece& p) { return p.surface->surface() == surface; });
}

bool WaylandStatusBar::ClientPoint(wl_surface* surface, double x, double y, int& clientX,
                                   int& clientY) const {
  for (const Piece& p : pieces_) {
    if (p.surface->surface() != surface) continue;
    clientX = p.inBar.x + static_cast<int>(std::floor(x));
    // With a client height of 600, a bar of 19 and y = 5.7 on a piece at inBar.y 0, this gives 600
    // - 19 + 0 + 5 = 586.
    clientY = clientHeight_ - height_ + p.inBar.y + static_cast<int>(std::floor(y));
    return true;
  }
  return false;
}

}  // namespace platform
