// The program's own widgets on Wayland (the status bar, the help box) are
// drawn by the program: cairo paints them, pango lays out and shapes their
// text over fontconfig, into shared-memory buffers (memfd_create + mmap,
// XRGB8888) attached to subsurfaces of the window's surfaces.
//
// Why subsurfaces: they are the program's own over a full-screen parent on
// every compositor, placed exactly, above the GL picture; a child toplevel
// may be placed anywhere, or kept behind a full-screen parent.
//
// Sync mode: a subsurface's new picture, place and visibility reach the
// screen with its parent's next commit, in one step with the picture around
// it. GL's buffer swap commits the parent every frame; when the form draws no
// frame (the lattice stands still), the widget commits the parent itself,
// which brings only the subsurface's state (nothing else of the parent is
// pending between swaps). A picture taken away or moved also damages the
// parent where it was (WidgetFootprint): sway repaints nothing there
// otherwise.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/subsurface_layout.h"
#include "platform/wayland/widget_text.h"

struct wl_buffer;
struct wl_subsurface;
struct wl_surface;

namespace platform {

// The scale the widgets are drawn at on a surface: logical pixels times
// this are buffer pixels. One for now, for every surface.
int WidgetScale(wl_surface* parent);

// One sync subsurface of `parent`, showing pictures in shared-memory
// buffers. Hidden until the first Show.
class WidgetSurface {
 public:
  explicit WidgetSurface(wl_surface* parent);
  ~WidgetSurface();
  WidgetSurface(const WidgetSurface&) = delete;
  WidgetSurface& operator=(const WidgetSurface&) = delete;

  wl_surface* surface() const { return surface_; }
  wl_surface* parent() const { return parent_; }
  // Places the subsurface at `place` (the parent's logical pixels) and shows
  // the picture `draw` paints, in logical pixels at the parent's scale;
  // then commits the parent. False when no buffer could be made.
  bool Show(const Rect& place, const std::function<void(cairo_t*)>& draw);
  // Takes the picture away; commits the parent.
  void Hide();
  // The parent was destroyed: it is never committed again.
  void ParentGone() { parent_ = nullptr; }

  struct Buffer;

 private:
  // A buffer `width` x `height` that the compositor does not hold: one made
  // before, or a new one; null when none can be made.
  Buffer* IdleBuffer(int width, int height);
  // Damages the parent over `area` (its logical pixels), for its next commit.
  void DamageParent(const Rect& area);

  wl_surface* parent_;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  WidgetFootprint footprint_;
};

}  // namespace platform
