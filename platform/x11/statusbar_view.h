// The status bar's X window: a child of the form's window, docked along its
// bottom edge, with text panels drawn by Xft.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct PanelView {
  int width = 50;    // pixels; the last panel stretches to the bar's right end
  std::string text;  // UTF-8
};

class StatusBarView {
 public:
  // Creates the bar's window, unmapped, as a child of `parent`.
  StatusBarView(::Display* display, int screen, Window parent);
  ~StatusBarView();
  StatusBarView(const StatusBarView&) = delete;
  StatusBarView& operator=(const StatusBarView&) = delete;

  Window window() const;
  // Docks the bar along the bottom of a parent client area of the given size.
  void Place(int parentWidth, int parentHeight, int height);
  void SetVisible(bool visible);
  // Redraws when shown and something changed; cheap when nothing did.
  void SetPanels(const std::vector<PanelView>& panels);
  // Events whose window is window().
  void HandleEvent(const XEvent& event);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
