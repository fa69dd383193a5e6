// The status bar's X window: a child of the form's window, docked along its
// bottom edge, with text panels drawn by Xft.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "platform/backend.h"

namespace platform {

class StatusBarView {
 public:
  // Creates the bar's window, unmapped, as a child of `parent`, whose client
  // area is parentWidth x parentHeight pixels.
  StatusBarView(::Display* display, int screen, Window parent, int parentWidth, int parentHeight);
  ~StatusBarView();
  StatusBarView(const StatusBarView&) = delete;
  StatusBarView& operator=(const StatusBarView&) = delete;

  Window window() const;
  // What the bar shows from now on: its panels, height and visibility.
  // Redraws when shown and something changed; cheap when nothing did.
  void SetLayout(const StatusBarLayout& layout);
  // The parent's client area is now width x height pixels: the bar docks
  // along its bottom.
  void ParentResized(int width, int height);
  // Events whose window is window().
  void HandleEvent(const XEvent& event);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
