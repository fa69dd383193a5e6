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
//
// Frames: each swap into a surface asks for its frame callback
// (wl_surface.frame), and a surface takes no new frame until that callback
// has come; the window asks for a paint (PaintGate's frame wanted) while at
// least one of its surfaces can take one. So the picture is drawn at the
// pace of the outputs that show it, each surface gets a frame only once the
// compositor has shown its last one, and while none is shown (a workspace
// not shown, a locked screen) nothing is drawn or committed at all; the
// timers, keys and closes go on, since nothing waits for a callback. Per
// surface rather than for all of them: an output that shows the window
// neither holds back nor is held back by one that does not. A surface that
// was waiting when a frame was drawn gets that frame copied (not drawn
// again) once its callback comes, unless a newer one is owed by then.
//
// The embedded saver's window (a window of its own, saver_window.h) covers
// the screen whatever its form says: where the compositor offers
// wlr-layer-shell, one surface on the overlay layer of every output,
// anchored to all its edges, over every exclusive zone, taking the keyboard
// for itself; elsewhere the full-screen toplevels above. Each output shows
// the whole picture (SaverViewports: a viewport per surface). It ends on
// input (SaverInput) and, on the overlay layer, once the keyboard or the
// pointer has left its surfaces for another client's or for none, as they
// do when a locker takes all input (an input inhibitor): nothing may stay
// above a lock screen.
//
// Outputs come and go while the program runs: a covering window gets a
// surface on each output once its place is known and drops it when the
// output goes; with no output at all it keeps running with no surface.
//
// Scale: each surface's buffer has its output's real pixels: at the scale
// fractional-scale-v1 prefers for it, or else the output's mode (through a
// viewport, where the compositor offers one, when that is not the logical
// size times a whole scale: a compositor without fractional scales rounds
// the scale up, and says 1 for scales below 1), or else its output's
// integer scale (the surface's buffer scale). The client area is the
// bounding box at the largest of the surfaces' scales, Sx x Sy (pixels per
// logical pixel across and down); each surface shows its logical rectangle
// x S of it, scaled by the copy when its own scale differs.
//
// Size: neither the frame buffer nor a surface's buffer is larger than GL
// draws (the smallest of its largest viewport, renderbuffer and texture,
// which a context asked on first use tells). Where the bounding box at S
// would be larger, S is made smaller, by one factor across and down, until
// the client area fits: the form still sees one client area, and every
// output shows its own part of the picture, scaled up by the copy. (The
// X11 backend draws a screen larger than GL into a centred child instead,
// the rest black; here each output is its own surface, so each gets its
// part, none is left black.) A buffer larger than GL draws is scaled down
// the same way, shown at its size through the viewport.
//
// Files: wayland_window.cpp the window, output_surface.cpp each surface's
// shell side (its toplevel or layer surface, configures, closes, scale),
// egl.cpp the window's GL (the binding, the frame buffer, the swap).
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/saver_window.h"
#include "platform/wayland/status_bar.h"
#include "platform/window.h"

struct wl_callback;
struct wl_egl_window;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;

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
  void StatusBarChanged(const StatusBarLayout& layout) override;

  // FormWindow's native side.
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
  // Copies the last frame to the surfaces that missed it while they waited
  // for their frame callback and now take one, when no paint is owed (a
  // paint would bring them a newer frame). True when it copied.
  bool PresentStale();
  // One of the window's surfaces, or of its status bar's.
  bool Owns(wl_surface* surface) const;
  // The outputs came, went or changed (WaylandDisplay::TakeOutputsChanged):
  // surfaces follow them, and the client area their bounding box.
  void OutputsChanged();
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
  bool BoxParent(wl_surface* focus, wl_surface*& parent, Rect& area) const;
  // The scale the widgets on a surface of the window draw at (its
  // preferred scale, or its output's whole one); 1 when the surface is not
  // the window's.
  double ScaleOf(const wl_surface* surface) const;

  // --- The embedded saver's.
  // The saver's window, null when there is none.
  static WaylandWindow* Saver();
  // Whether `e` ends the saver: a key, a button pressed, a wheel step over
  // one of its surfaces, the pointer more than kSaverSlackPx from where it
  // was first seen (the first enter or motion only says where that is).
  // A keyboard or pointer leave from a layer surface starts the check
  // FocusChecked ends.
  bool SaverInput(const WaylandEvent& e);
  // The round trip after a leave came back: when the focus that left is on
  // none of the window's surfaces now, another client took it (or none has
  // it).
  void FocusChecked();
  // The keyboard or the pointer went elsewhere (FocusChecked): the saver
  // ends.
  bool SaverDone() const { return focusLost_; }
  // One viewport a surface (saver_window.h's SaverViewports), the whole
  // client area when there is no surface.
  std::vector<SaverViewport> Viewports(int width, int height) const;
  // How far the pointer may move before the saver ends, in logical pixels
  // in either direction (as the Windows saver allows).
  static constexpr double kSaverSlackPx = 3;

  // One surface of the window, on one output (or on none for a window that
  // does not cover the screen).
  struct Surface {
    WaylandWindow* window = nullptr;
    const WaylandOutput* output = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;  // the saver's, instead of a toplevel
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    wp_viewport* viewport = nullptr;  // when the buffer needs one
    wp_fractional_scale_v1* fractional = nullptr;
    // The frame callback asked for with the last frame, until it comes:
    // meanwhile the surface takes no new frame.
    wl_callback* frame = nullptr;
    // A frame was drawn while the callback was awaited: the surface shows
    // an older picture than the frame buffer holds.
    bool stale = false;
    bool configured = false;
    bool fullscreen = false;    // the last configure's state
    int width = 0, height = 0;  // as last configured, logical pixels
    // Its part of the client area, in client pixels.
    int left = 0, top = 0, partWidth = 0, partHeight = 0;
    int logicalLeft = 0, logicalTop = 0;  // its place in the client area, logical
    // Buffer pixels per logical pixel across and down, and the scale the
    // widgets on it draw at (the preferred or the output's).
    double scaleX = 1, scaleY = 1, scale = 1;
    double preferred = 0;  // fractional-scale-v1's, 0 until it is told
    int bufferWidth = 0, bufferHeight = 0;
    int bufferScale = 1;                          // as last set
    int viewportWidth = -1, viewportHeight = -1;  // as last set; -1: none
  };
  // The shell's side of a surface (output_surface.cpp).
  // xdg_surface.configure and xdg_toplevel's configure and close. A
  // surface on an output that has gone is never configured: no buffer maps
  // it, and the loop drops it. One that the compositor mapped all the same
  // (the output went while its first buffer was on the way) may have taken
  // the full screen of another output's window (sway puts it full screen on
  // the focused output): until the compositor has seen the drop, a window
  // whose surface lacks the state asks for it again (RepairFullscreen).
  void Configured(Surface& s, int width, int height);
  // The round trip after a drop of a gone output's surface has come back.
  void RepairDone();
  void CloseRequested(Surface& s);
  // A layer surface's configure; its close (the compositor took it away):
  // it shows nothing more, and stays until its output goes.
  void LayerConfigured(Surface& s, int width, int height);
  void LayerClosed(Surface& s);
  // fractional-scale-v1's preferred scale for a surface.
  void ScaleChanged(Surface& s, double scale);
  // The surface's frame callback came: it takes the next frame.
  void FrameDone(Surface& s);

 protected:
  void ClientSizeChanged(int width, int height) override;

 private:
  bool CoversScreen() const;
  // output_surface.cpp. DropSurface destroys what the surface holds, EGL's
  // side first (DropEglSurface, egl.cpp).
  void AddSurface(const WaylandOutput* output, int left, int top, int width, int height);
  void DropSurface(Surface& s);
  void DropEglSurface(Surface& s);
  // When Layout delivers the client size to the form.
  enum class Resize { kIfChanged, kAlways };
  // Places every surface's part in the client area, sizes their buffers and
  // delivers the client size as `resize` says.
  void Layout(Resize resize);
  // egl.cpp: the frame buffer GL draws into, at the client area's size;
  // false when it cannot be made.
  bool EnsureFramebuffer();
  // Copies the frame buffer to each surface that takes a frame (or, with
  // `staleOnly`, each of those that missed the last one), asking for their
  // frame callbacks; a surface that waits for one is marked stale instead.
  bool CopyToSurfaces(bool staleOnly);
  void DropFramebuffer();
  void SyncStatusBar();
  // Tells FormWindow whether a surface can take a frame.
  void FollowFrames();
  // A surface of a gone output was dropped: every other one that is not
  // full screen asks for it on its output, now and on each configure
  // without the state until a round trip has come back.
  void RepairFullscreen();

  std::vector<std::unique_ptr<Surface>> surfaces_;
  wl_callback* repair_ = nullptr;  // RepairFullscreen's round trip
  // The embedded saver's: where the pointer was first seen (logical pixels
  // in the client area), the round trip after a keyboard leave, and whether
  // the keyboard went elsewhere.
  bool saver_ = false;
  bool pointerSeen_ = false;
  double pointerX_ = 0, pointerY_ = 0;
  wl_callback* focusCheck_ = nullptr;
  bool keyboardLeft_ = false, pointerLeft_ = false;  // since the last check
  bool focusLost_ = false;
  bool shown_ = false;
  EGLConfig config_ = nullptr;  // the pixel format, once set
  unsigned framebuffer_ = 0, color_ = 0, depth_ = 0;
  int framebufferWidth_ = 0, framebufferHeight_ = 0;
  void* context_ = nullptr;                      // the context last made current here
  std::unique_ptr<WaylandStatusBar> statusBar_;  // when the form has one
  double scaleX_ = 1, scaleY_ = 1;               // Sx, Sy above
  // The client area in logical pixels (the status bar's coordinates).
  int logicalWidth_ = 0, logicalHeight_ = 0;
};

// True once, for the first window made after the saver's UseSaverWindow:
// the saver's own window (backend.cpp).
bool TakeOwnSaverWindow();

}  // namespace platform
