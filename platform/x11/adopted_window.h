// The embedded saver's window on a window another client made: a screen-
// saver host's (-window-id, XSCREENSAVER_WINDOW) or the root. That client
// owns the window and chose its visual, so the pixel format is the one of
// that visual and nothing of the window is changed: its title, place, size,
// mapping and cursor stay its owner's. This client follows the window's
// structure (size, mapping, destruction) and exposure, which any number of
// clients may select; button presses only one client may select, and the
// hosts do, so the saver never asks for input.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <string>

#include "platform/x11/x11_window.h"

namespace platform {

class AdoptedWindow final : public X11Window {
 public:
  // Draws into `window` from now on. Ends the program when it is no window,
  // or one with a visual OpenGL cannot draw into.
  AdoptedWindow(TForm& form, Window window);
  // Forgets the window, which stays as its owner made it.
  ~AdoptedWindow() override;

  // WindowPeer: the window keeps its owner's title, place and size, and
  // has no status bar.
  void CaptionChanged() override {}
  void BoundsChanged() override {}
  // Drawn into whether or not its owner shows it.
  void Show() override;
  void StatusBarChanged(const StatusBarLayout&) override {}

 private:
  void HandleWindowEvent(const XEvent& event) override;
  // The window's visual's one configuration, whatever is asked.
  int ChooseFormat(const PIXELFORMATDESCRIPTOR& request, std::string& why) override;
  // Only that configuration draws into the window.
  bool TakeFormat(int format, GLXFBConfig config) override;
  bool HiddenByOwner() const override { return ownerUnmapped_; }

  // The configuration that draws into the window's visual.
  GLXFBConfig visualConfig_ = nullptr;
  // The window was unmapped by its owner (a host's preview hidden); one
  // never mapped yet is drawn into all the same.
  bool ownerUnmapped_ = false;
};

}  // namespace platform
