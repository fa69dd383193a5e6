// A form's window on Wayland. A form that covers the screen (borderless and
// maximised) gets one full-screen xdg_toplevel on every output, and its
// client area is the outputs' bounding box, as on X11; any other form one
// toplevel of its client size.
//
// GL draws into a frame buffer object of the client area's size, whatever
// the surfaces are; a buffer swap copies each output's part of it into that
// output's surface (an EGL window surface on a wl_egl_window) and swaps
// there, with a swap interval of 0: no swap ever waits for a frame callback,
// which a surface that is hidden or occluded does not get.
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/status_bar.h"
#include "platform/window.h"

struct wl_egl_window;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;

namespace platform {

struct WaylandOutput;
struct WaylandEvent;

class WaylandWindow : public FormWindow {
 public:
  explicit WaylandWindow(TForm& form);
  ~WaylandWindow() override;

  static WaylandWindow* Of(FormWindow* window) { return static_cast<WaylandWindow*>(window); }

  // WindowPeer
  void CaptionChanged() override;
  void BoundsChanged() override {}
  void Show() override;
  bool Shown() const override { return shown_; }
  bool Showing() const override;
  void StatusBarChanged() override { SyncStatusBar(); }

  // FormWindow's native side.
  void Invalidate() override { needsPaint_ = true; }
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
  bool NeedsPaint() const { return needsPaint_ && Showing(); }
  void Paint();
  // One of the window's surfaces, or of its status bar's.
  bool Owns(wl_surface* surface) const;
  // A point of one of the window's surfaces or its status bar's
  // (surface-local, as the compositor reports the pointer) in the form's
  // client coordinates, and whether it is over the status bar; false when
  // the surface is not the window's. The one place that maps.
  bool ToClient(wl_surface* surface, double sx, double sy, int& x, int& y, Area& area) const;
  // A pointer event (motion, button, wheel) over one of the window's
  // surfaces, delivered as X11 delivers its own (pointer.cpp).
  void HandlePointer(const WaylandEvent& e);
  // The surface a box goes on: the one `focus` is (the keyboard's), else the
  // first configured one; its logical size in `area`. False when none is.
  bool BoxParent(wl_surface* focus, wl_surface*& parent, WidgetRect& area) const;

  // One surface of the window, on one output (or on none for a window that
  // does not cover the screen).
  struct Surface {
    WaylandWindow* window = nullptr;
    const WaylandOutput* output = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    bool configured = false;
    int width = 0, height = 0;  // as last configured, logical pixels
    int left = 0, top = 0;      // its place in the client area
  };
  // xdg_surface.configure and xdg_toplevel's configure and close.
  void Configured(Surface& s, int width, int height);
  void CloseRequested(Surface& s);

 protected:
  void ClientSizeChanged(int width, int height) override;

 private:
  bool CoversScreen() const;
  void AddSurface(const WaylandOutput* output, int left, int top, int width, int height);
  // The frame buffer GL draws into, at the client area's size; false when it
  // cannot be made.
  bool EnsureFramebuffer();
  void DropFramebuffer();
  void SyncStatusBar();

  std::vector<std::unique_ptr<Surface>> surfaces_;
  bool shown_ = false;
  bool needsPaint_ = false;
  EGLConfig config_ = nullptr;  // the pixel format, once set
  unsigned framebuffer_ = 0, color_ = 0, depth_ = 0;
  int framebufferWidth_ = 0, framebufferHeight_ = 0;
  void* context_ = nullptr;                      // the context last made current here
  std::unique_ptr<WaylandStatusBar> statusBar_;  // when the form has one
};

// The EGL display over the compositor's connection (egl.cpp), initialised on
// first use; EGL_NO_DISPLAY when EGL cannot draw there (`why` says why).
EGLDisplay WaylandEglDisplay(std::string& why);
// Ends EGL's use of the connection, if it began; before the connection
// closes.
void WaylandEglTerminate();

}  // namespace platform
