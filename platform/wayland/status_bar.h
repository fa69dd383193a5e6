// The status bar on Wayland: drawn by the program along the bottom of the
// form's client area, on a subsurface of each of the window's surfaces that
// the bar crosses. With outputs side by side, each output's bottom strip
// shows its part of the one bar, as on X11 one bar spans the client area.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/subsurface_layout.h"
#include "platform/wayland/widget_surface.h"
#include "platform/widget_layout.h"
#include "platform/window.h"

struct wl_surface;

namespace platform {

class WaylandStatusBar {
 public:
  // One of the window's surfaces: its place in the client area, and whether
  // the compositor has configured it (only those carry the bar).
  struct Parent {
    wl_surface* surface = nullptr;
    Rect place;
    bool configured = false;
  };

  // What the form's bar shows from now on; the next Sync draws it.
  void SetLayout(const StatusBarLayout& layout) { layout_ = layout; }
  // Brings the bar up to date: its layout, the client area's size (logical
  // pixels) and the surfaces it lies on. Redraws only what changed.
  void Sync(int clientWidth, int clientHeight, const std::vector<Parent>& parents);
  bool Owns(wl_surface* surface) const;
  // A point on one of the bar's surfaces in the client area's coordinates;
  // false when `surface` is not the bar's.
  bool ClientPoint(wl_surface* surface, double x, double y, int& clientX, int& clientY) const;

 private:
  struct Piece {
    std::unique_ptr<WidgetSurface> surface;
    Rect onParent;       // where it lies on its parent
    Rect inBar;          // the same pixels in the bar's coordinates
    bool drawn = false;  // shows the current panels
  };
  void Render(cairo_t* cr);

  StatusBarLayout layout_;
  std::vector<Piece> pieces_;
  std::vector<int> widths_;
  std::vector<std::string> texts_;
  int width_ = 0, height_ = 0;  // the bar's
  int clientHeight_ = 0;
  bool visible_ = false;
  std::unique_ptr<WidgetFont> font_;
  int fontRows_ = 0;  // the inner panel height `font_` was chosen for
};

}  // namespace platform
