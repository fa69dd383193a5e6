// A window this program makes and owns for a form, with its status bar:
// creating it, its properties and its structure events (own_window.cpp),
// and the translation of its input into FormWindow's deliveries
// (x11_input.cpp). fullscreen.cpp covers the screen with it. The program's
// windows are OwnWindows, and so is the embedded saver's when it draws on a
// window of its own.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <memory>

#include "platform/x11/fullscreen.h"
#include "platform/x11/x11_window.h"

namespace platform {

class StatusBarView;

class OwnWindow final : public X11Window {
 public:
  explicit OwnWindow(TForm& form, Role role = Role::kProgram);
  ~OwnWindow() override;

  // WindowPeer
  void CaptionChanged() override;
  // Moves and sizes the X window to the form's restored geometry.
  void BoundsChanged() override;
  void Show() override;
  void StatusBarChanged(const StatusBarLayout& layout) override;

  bool Owns(Window w) const override;
  // The status bar's events and the input first, then X11Window's.
  void HandleEvent(const XEvent& event) override;
  void ScreenChanged() override;

 protected:
  void ClientSizeChanged(int width, int height) override;

 private:
  void HandleWindowEvent(const XEvent& event) override;
  int ChooseFormat(const PIXELFORMATDESCRIPTOR& request, std::string& why) override;
  bool TakeFormat(int format, GLXFBConfig config) override;

  void CreateXWindow(Visual* visual, int depth);
  // The main form's own window, just made, watched for its destruction
  // (destroy_watch.h).
  void WatchOwnWindow();
  // Recreates the X window with another visual; only before it is shown.
  bool Recreate(Visual* visual, int depth);
  void DestroyXWindow();
  void ApplyProperties();
  // Input: keys, buttons, wheel and motion (x11_input.cpp). True when the
  // event was one.
  bool HandleInput(const XEvent& event);
  void HandleStatusBarEvent(const XEvent& event);
  // A borderless maximised form covers the screen: every monitor, above the
  // desktop's panels (see ScreenCover).
  bool CoversScreen() const;

  const char* const className_;
  VisualID visualId_ = 0;
  Colormap colormap_ = None;
  Cursor blankCursor_ = None;
  ScreenCover cover_;
  std::unique_ptr<StatusBarView> statusBar_;
};

}  // namespace platform
