// A form's X window: what every one has, whoever made the window: the
// OpenGL binding (glx.cpp, drawing through GlDrawable), the size the server
// last configured, the paint, whether the picture can be seen, and the
// window's destruction by another client. capture.cpp reads it back. Two
// kinds derive from it, and CreateX11Window (saver_window.cpp) picks one
// for each form:
//  - OwnWindow (own_window.h): a window this program makes and owns, with
//    its properties, status bar and input: the program's windows, and the
//    embedded saver's when it draws on a window of its own;
//  - AdoptedWindow (adopted_window.h): a window another client made (a
//    screen-saver host's, or the root), which the saver only draws into.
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
#include "platform/x11/gl_drawable.h"

namespace platform {

class X11Window : public FormWindow {
 public:
  // Whose window it is: the embedded saver's has nothing to show without
  // GL, so a GL failure ends the program, a frame finished as it stops is
  // not shown, and an X error about the window tells it gone.
  enum class Role { kProgram, kSaver };

  ~X11Window() override;

  // The live window behind a handle, or null. Every window of this backend
  // is an X11Window.
  static X11Window* FromHandle(HWND handle) {
    return static_cast<X11Window*>(FormWindow::FromHandle(handle));
  }
  static X11Window* Of(FormWindow* window) { return static_cast<X11Window*>(window); }

  Window xid() const { return window_; }

  // WindowPeer
  bool Shown() const override { return shown_; }
  bool Showing() const override { return mapped_; }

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
  // True when the event belongs to this window or to a part of it (GL's
  // child, the status bar).
  virtual bool Owns(Window w) const;
  virtual void HandleEvent(const XEvent& event);
  // The root window changed size (a RandR mode switch, a monitor added).
  virtual void ScreenChanged() {}

  // The window is gone: destroyed by another client, or (the saver's) a
  // request on it failed because it no longer exists.
  bool Gone() const { return gone_; }
  // Gone(), or found gone now by asking the server: what a failed GL call
  // on a destroyed window tells before the error or the DestroyNotify about
  // it has been handled.
  bool GoneNow();
  // Once the window is gone, closes the form.
  void CloseIfGone();
  // For the saver's X error handler: a request on `resource` failed because
  // it does not exist.
  void NoteErrorAbout(unsigned long resource);

 protected:
  X11Window(TForm& form, Role role);

  void ClientSizeChanged(int width, int height) override;

  // Show()'s start: the window counts as shown from the loop's clock now,
  // and GL reads its size anew before the first frame (whatever size
  // showing gives it; GL's child gets its size only once a context is
  // current on it).
  void BeginShow();
  // A ConfigureNotify: true when it brings another size than the one last
  // configured, which it then keeps; GL reads it before the next frame.
  bool NoteConfigured(const XConfigureEvent& event);
  // A VisibilityNotify of the window or GL's child (or null: what GL draws
  // into changed, or what HiddenByOwner says): tells FormWindow whether the
  // picture can be seen.
  void FollowVisibility(const XEvent* event);
  // On the saver's window a GL failure ends the program with `why`;
  // elsewhere it returns.
  void FailGl(const std::string& why) const;
  bool Saver() const { return role_ == Role::kSaver; }
  // An X id as the saver's messages write it: 0x and lowercase hex.
  static std::string IdText(unsigned long id);

  Window window_ = None;
  bool mapped_ = false;
  bool shown_ = false;
  int configuredWidth_ = 0, configuredHeight_ = 0;  // pixels, as last configured
  bool gone_ = false;                               // see Gone()
  GlDrawable gl_;
  // The main form's window followed from a thread; stopped before the
  // window is destroyed or forgotten.
  DestroyWatch destroyWatch_;

 private:
  // The window's events besides its exposures, visibility and destruction,
  // which HandleEvent takes: its size, its mapping, the window manager's
  // messages.
  virtual void HandleWindowEvent(const XEvent& event) = 0;
  // The 1-based index of the configuration that meets `request` best, 0
  // when none does; GLX is there.
  virtual int ChooseFormat(const PIXELFORMATDESCRIPTOR& request, std::string& why) = 0;
  // Makes the window one that `config` (the `format`th) draws into; false
  // when it cannot be.
  virtual bool TakeFormat(int format, GLXFBConfig config) = 0;
  // Hidden by the window's owner, whatever the server says of what covers
  // it.
  virtual bool HiddenByOwner() const { return false; }

  // For the saver's window, the X error handler that tells it gone
  // (saver_window.cpp); installed before anything is asked of the window.
  void BeginSaver();
  void EndSaver();
  // A termination signal came or the window is gone: a frame is not worth
  // showing.
  bool SaverStopping() const;
  // Ends the program when the window is one GL cannot draw into at its size:
  // only the root can be, which GL draws into without a child (gl_drawable.h).
  void RefuseUnlessDrawable() const;
  // GL drivers that draw in software learn a window's size only when a
  // context is made current on it and after each buffer swap, so the first
  // frame after a resize would be drawn at the old size. When the current
  // context draws into this window, this binds it again, and the driver
  // reads the size anew (glx.cpp).
  void RereadDrawableSize();

  const Role role_;
  // The window's size may have changed since GL last read it.
  bool sizeChanged_ = false;
  GLXFBConfig config_ = nullptr;  // the pixel format, once set
  bool doubleBuffered_ = true;    // config_'s
};

// The peer of `form`: the saver's window on the target UseSaverWindow named,
// for the first form after that call; the program's own window otherwise.
std::unique_ptr<X11Window> CreateX11Window(TForm& form);

// The X11 table's saver slots (backend.h; saver_window.cpp).
void X11UseSaverWindow(const SaverTarget& target);

}  // namespace platform
