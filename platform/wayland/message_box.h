// The modal help box on Wayland, drawn by the program: a caption with the
// title, the text, and an OK button, on a subsurface centred on one of the
// window's surfaces (see RunBox in backend.cpp for which). The keyboard focus
// stays on the window's surface, so the loop hands the keys to the box while
// it is open; the pointer's events on the box's surface are the box's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/wayland/widget_surface.h"
#include "platform/widget_layout.h"

struct wl_surface;

namespace platform {

class WaylandMessageBox {
 public:
  // Shows the box centred on `parent`, a surface `area` (its logical size at
  // 0, 0) big.
  WaylandMessageBox(wl_surface* parent, const Rect& area, const std::string& title,
                    const std::string& text);
  ~WaylandMessageBox();
  WaylandMessageBox(const WaylandMessageBox&) = delete;
  WaylandMessageBox& operator=(const WaylandMessageBox&) = delete;

  // The open box, or null.
  static WaylandMessageBox* Open();

  bool Shown() const { return shown_; }
  wl_surface* parent() const { return surface_.parent(); }
  bool Owns(wl_surface* surface) const {
    return surface != nullptr && surface == surface_.surface();
  }
  const BoxLayout& layout() const { return layout_; }

  // A key pressed while the box is open: Enter, Space and Esc dismiss it.
  void Key(Word key);
  // The pointer over the box's surface, in its coordinates: button 1 pressed
  // and released on OK dismisses it.
  void PointerButton(TMouseButton button, bool down, double x, double y);
  void PointerMotion(double x, double y);
  // Its parent surface was destroyed (its output went): the box is
  // dismissed.
  void ParentGone() {
    surface_.ParentGone();
    dismissed_ = true;
  }
  // True once it was dismissed.
  bool Dismissed() const { return dismissed_; }

 private:
  void Paint();
  // Whether the point (the box's surface's coordinates) is over OK.
  bool OverButton(double x, double y) const;

  WidgetSurface surface_;
  std::unique_ptr<WidgetFont> font_;
  std::string title_;
  std::vector<std::string> lines_;
  BoxLayout layout_;
  Rect place_;
  bool shown_ = false;
  PushButton button_;  // OK
  bool dismissed_ = false;
  WaylandMessageBox* outer_ = nullptr;
};

}  // namespace platform
