// A form's X window, with its status bar: creating it, its properties and
// its structure events (x11_window.cpp), and the translation of its input
// into FormWindow's deliveries (x11_input.cpp). fullscreen.cpp covers the
// screen with it, glx.cpp is its OpenGL binding and capture.cpp reads it
// back. The embedded saver's main form is an X11Window too
// (adopted_window.cpp): on its own window, or adopted, on a window another
// client made (a screen-saver host's, or the root), which it only draws into.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/saver_window.h"
#include "platform/window.h"
#include "platform/x11/destroy_watch.h"
#include "platform/x11/fullscreen.h"
#include "platform/x11/gl_drawable.h"

namespace platform {

class StatusBarView;

class X11Window : public FormWindow {
 public:
  explicit X11Window(TForm& form);
  ~X11Window() override;

  // The live window behind a handle, or null. Every window of this backend
  // is an X11Window.
  static X11Window* FromHandle(HWND handle) {
    return static_cast<X11Window*>(FormWindow::FromHandle(handle));
  }
  static X11Window* Of(FormWindow* window) { return static_cast<X11Window*>(window); }

  Window xid() const { return window_; }
  // What GL draws into: the window, or a child where it is larger than GL
  // draws.
  GlDrawable& gl() { return gl_; }

  // WindowPeer
  void CaptionChanged() override;
  // Moves and sizes the X window to the form's restored geometry.
  void BoundsChanged() override;
  void Show() override;
  bool Shown() const override { return shown_; }
  bool Showing() const override { return mapped_; }
  void StatusBarChanged() override;

  // FormWindow's native side (capture in capture.cpp, OpenGL in glx.cpp).
  void Invalidate() override { OwePaint(); }
  bool CaptureClient(int& width, int& height, std::vector<std::uint8_t>& rgb) override;
  bool GlGetDc(void*& dc) override;
  bool GlReleaseDc(void* dc) override;
  int GlChooseFormat(void* dc, const PIXELFORMATDESCRIPTOR& request, std::string& why) override;
  bool GlSetFormat(void* dc, int format, const PIXELFORMATDESCRIPTOR* request,
                   std::string& why) override;
  void* GlCreateContext(void* dc, std::string& why) override;
  bool GlMakeCurrent(void* dc, void* context, std::string& why) override;
  bool GlSwap(void* dc) override;

  // --- For the event loop.
  bool NeedsPaint() const { return PaintDue(); }
  void Paint();
  // Shown, but not painted yet; the loop clock's time of Show() (ms).
  // True when the event belongs to this window, GL's child or the status bar.
  bool Owns(Window w) const;
  void HandleEvent(const XEvent& event);
  // The root window changed size (a RandR mode switch, a monitor added).
  void ScreenChanged();

  // --- The saver's window (adopted_window.cpp).
  // Drawn into a window another client made (a host's, or the root).
  bool Adopted() const { return adopted_; }
  // The window is gone: destroyed by another client, or (the saver's) a
  // request on it failed because it no longer exists.
  bool Gone() const { return gone_; }
  // Once the window is gone, closes the form.
  void CloseIfGone();
  // For the saver's X error handler: a request on `resource` failed because
  // it does not exist.
  void NoteErrorAbout(unsigned long resource);

 protected:
  void ClientSizeChanged(int width, int height) override;

 private:
  // The saver's window, when UseSaverWindow asked for one: takes the target
  // it named (once).
  static bool TakeSaverTarget(SaverTarget& target);
  void BeginSaver(const SaverTarget& target);
  void Adopt(Window w);
  void ShowAdopted();
  void HandleAdoptedEvent(const XEvent& event);
  // Forgets the adopted window, which stays as its owner made it.
  void ReleaseAdopted();
  void EndSaver();
  // Ends the program when the adopted window is the root and larger than GL
  // draws.
  void RefuseUnlessDrawable() const;
  // A termination signal came or the window is gone: a frame is not worth
  // showing.
  bool SaverStopping() const;
  // An X id as the saver's messages write it: 0x and lowercase hex.
  static std::string IdText(unsigned long id);
  // On the saver's window, which has nothing to show without GL, a GL
  // failure ends the program with `why`; elsewhere it returns.
  void FailGl(const std::string& why) const;

  void CreateXWindow(Visual* visual, int depth);
  // The main form's own window, just made, watched for its destruction
  // (destroy_watch.h).
  void WatchOwnWindow();
  // Recreates the X window with another visual; only before it is shown.
  bool Recreate(Visual* visual, int depth);
  // GL drivers that draw in software learn a window's size only when a
  // context is made current on it and after each buffer swap, so the first
  // frame after a resize would be drawn at the old size. When the current
  // context draws into this window, this binds it again, and the driver
  // reads the size anew (glx.cpp).
  void RereadDrawableSize();
  void DestroyXWindow();
  void ApplyProperties();
  void SyncStatusBar();
  // A VisibilityNotify of the window or GL's child, or what GL draws into
  // changed: tells FormWindow whether the picture can be seen.
  void FollowVisibility(const XEvent* event);
  // Input: keys, buttons, wheel and motion (x11_input.cpp). True when the
  // event was one.
  bool HandleInput(const XEvent& event);
  void HandleStatusBarEvent(const XEvent& event);
  // A borderless maximised form covers the screen: every monitor, above the
  // desktop's panels (see ScreenCover).
  bool CoversScreen() const;

  Window window_ = None;
  VisualID visualId_ = 0;
  Colormap colormap_ = None;
  Cursor blankCursor_ = None;
  bool mapped_ = false;
  bool shown_ = false;
  // The window another client made was unmapped by its owner (a host's
  // preview hidden); one never mapped yet is drawn into all the same.
  bool ownerUnmapped_ = false;
  // The window's size may have changed since GL last read it.
  bool sizeChanged_ = false;
  int configuredWidth_ = 0, configuredHeight_ = 0;  // pixels, as last configured
  ScreenCover cover_;
  GLXFBConfig config_ = nullptr;  // the pixel format, once set
  const char* className_ = "vellumrig";

  // The saver's window: GL failures end the program, since it has nothing
  // else to show.
  bool saver_ = false;
  bool adopted_ = false;
  bool gone_ = false;  // see Gone()
  // The one configuration of the adopted window's visual.
  GLXFBConfig visualConfig_ = nullptr;
  bool doubleBuffered_ = true;

  GlDrawable gl_;
  std::unique_ptr<StatusBarView> statusBar_;
  // The main form's window (its own, or a host's) followed from a thread;
  // stopped before the window is destroyed or forgotten.
  DestroyWatch destroyWatch_;
};

// The saver's window shows the whole picture once, over its whole client
// area (the window_system.h table's saverViewports).
std::vector<SaverViewport> X11SaverViewports(int width, int height);

}  // namespace platform
