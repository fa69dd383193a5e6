// A small modal message box: the text, and one OK button.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace platform {

class MessageBoxWindow {
 public:
  // Creates and maps the box, transient for `owner`, centred on one monitor:
  // the one under the pointer if `owner` shows there, else the one with the
  // most of `owner` (see DialogMonitor).
  MessageBoxWindow(::Display* display, int screen, Window owner, const std::string& title,
                   const std::string& text);
  ~MessageBoxWindow();
  MessageBoxWindow(const MessageBoxWindow&) = delete;
  MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

  Window window() const;
  // Events whose window is window() or one of its children.
  void HandleEvent(const XEvent& event);
  // True once OK was clicked, or Enter, Space or Esc pressed, or the window
  // manager asked to close the box.
  bool Dismissed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
