#include "platform/wayland/wayland_window.h"

#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/posix/clock.h"
#include "platform/wayland/display.h"
#include "platform/wayland/layer_shell.h"
#include "platform/wayland/pointer.h"
#include "platform/wayland/scale.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace {

// --- EGL and the frame buffer's GL entries

EGLDisplay g_egl = EGL_NO_DISPLAY;
std::string g_eglWhy;

struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
  bool loaded = false;
};

template <class T>
void Load(T& f, const char* name) {
  f = reinterpret_cast<T>(eglGetProcAddress(name));
}

const FramebufferCalls& Fb() {
  static FramebufferCalls calls;
  if (!calls.loaded) {
    Load(calls.genFramebuffers, "glGenFramebuffers");
    Load(calls.deleteFramebuffers, "glDeleteFramebuffers");
    Load(calls.bindFramebuffer, "glBindFramebuffer");
    Load(calls.genRenderbuffers, "glGenRenderbuffers");
    Load(calls.deleteRenderbuffers, "glDeleteRenderbuffers");
    Load(calls.bindRenderbuffer, "glBindRenderbuffer");
    Load(calls.renderbufferStorage, "glRenderbufferStorage");
    Load(calls.framebufferRenderbuffer, "glFramebufferRenderbuffer");
    Load(calls.checkFramebufferStatus, "glCheckFramebufferStatus");
    Load(calls.blitFramebuffer, "glBlitFramebuffer");
    calls.loaded = true;
  }
  return calls;
}

// --- xdg-shell listeners

WaylandWindow::Surface& SurfaceOf(void* data) {
  return *static_cast<WaylandWindow::Surface*>(data);
}

void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                         wl_array* states) {
  WaylandWindow::Surface& s = SurfaceOf(data);
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  const std::size_t count = states->size / sizeof *state;
  s.fullscreen = std::find(state, state + count, XDG_TOPLEVEL_STATE_FULLSCREEN) != state + count;
  // 0 x 0: the client chooses; kept until a size comes.
  if (width > 0 && height > 0) {
    s.width = width;
    s.height = height;
  }
}
void OnToplevelClose(void* data, xdg_toplevel*) {
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->CloseRequested(s);
}
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {OnToplevelConfigure, OnToplevelClose, OnToplevelBounds,
                                         OnToplevelCapabilities};

void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->Configured(s, s.width, s.height);
}
const xdg_surface_listener kSurface = {OnSurfaceConfigure};

#ifdef VELLUMRIG_LAYER_SHELL
void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                      std::uint32_t width, std::uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->LayerConfigured(s, static_cast<int>(width), static_cast<int>(height));
}
void OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->LayerClosed(s);
}
const zwlr_layer_surface_v1_listener kLayer = {OnLayerConfigure, OnLayerClosed};
#endif

void OnFocusChecked(void* data, wl_callback*, std::uint32_t) {
  static_cast<WaylandWindow*>(data)->FocusChecked();
}
const wl_callback_listener kFocusCheck = {OnFocusChecked};

void OnFrameDone(void* data, wl_callback*, std::uint32_t) {
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->FrameDone(s);
}
const wl_callback_listener kFrame = {OnFrameDone};

void OnRepairDone(void* data, wl_callback*, std::uint32_t) {
  static_cast<WaylandWindow*>(data)->RepairDone();
}
const wl_callback_listener kRepair = {OnRepairDone};

void OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t numerator) {
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->ScaleChanged(s, PreferredScale(numerator));
}
const wp_fractional_scale_v1_listener kFractional = {OnPreferredScale};

// --- GL's largest

// The largest frame buffer and window buffer GL draws into, pixels across
// and down: the smallest of its largest viewport, renderbuffer and texture
// (a driver's window buffer is a texture). Asked once, of a context made
// for the question, current on no surface: the sizes are known before the
// form's context exists. A context that cannot be made leaves llvmpipe's
// 16384, and the form's own set-up says why GL cannot draw.
void GlLargest(int& width, int& height) {
  static int largestWidth = 0, largestHeight = 0;
  if (largestWidth == 0) {
    largestWidth = largestHeight = 16384;
    std::string why;
    const EGLDisplay d = WaylandEglDisplay(why);
    const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (d != EGL_NO_DISPLAY && eglChooseConfig(d, attribs, &config, 1, &count) && count > 0) {
      const EGLContext context = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
      if (context != EGL_NO_CONTEXT) {
        const EGLContext was = eglGetCurrentContext();
        const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
        const EGLSurface read = eglGetCurrentSurface(EGL_READ);
        if (eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
          GLint viewport[2] = {0, 0}, renderbuffer = 0, texture = 0;
          glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
          glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
          glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
          const auto smallest = [](GLint a, GLint b, GLint c) {
            GLint m = 1 << 30;
            for (const GLint v : {a, b, c}) {
              if (v > 0) m = std::min(m, v);
            }
            return m;
          };
          if (viewport[0] > 0 || renderbuffer > 0 || texture > 0) {
            largestWidth = smallest(viewport[0], renderbuffer, texture);
            largestHeight = smallest(viewport[1], renderbuffer, texture);
          }
          eglMakeCurrent(d, draw, read, was);
        }
        eglDestroyContext(d, context);
      }
    }
  }
  width = largestWidth;
  height = largestHeight;
}

}  // namespace

EGLDisplay WaylandEglDisplay(std::string& why) {
  static bool tried = false;
  if (!tried) {
    tried = true;
    wl_display* display = Compositor().display();
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
    if (d == EGL_NO_DISPLAY) d = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
      g_eglWhy = "EGL cannot draw on the Wayland compositor";
    } else if (!eglBindAPI(EGL_OPENGL_API)) {
      g_eglWhy = "EGL offers no desktop OpenGL on the Wayland compositor";
    } else {
      g_egl = d;
    }
  }
  if (g_egl == EGL_NO_DISPLAY) why = g_eglWhy;
  return g_egl;
}

void WaylandEglTerminate() {
  if (g_egl == EGL_NO_DISPLAY) return;
  eglMakeCurrent(g_egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(g_egl);
  eglReleaseThread();
  g_egl = EGL_NO_DISPLAY;
}

WaylandWindow::WaylandWindow(TForm& form) : FormWindow(form), saver_(TakeOwnSaverWindow()) {
  if (TStatusBar* bar = form.FindStatusBar()) {
    statusBar_ = std::make_unique<WaylandStatusBar>();
    bar->SetPeer(this);
  }
}

WaylandWindow::~WaylandWindow() {
  // The bar's subsurfaces before the surfaces they lie on.
  statusBar_.reset();
  for (auto& s : surfaces_) DropSurface(*s);
  if (repair_ != nullptr) wl_callback_destroy(repair_);
  if (focusCheck_ != nullptr) wl_callback_destroy(focusCheck_);
  if (CurrentGlContext() != nullptr) DropFramebuffer();
}

void WaylandWindow::DropSurface(Surface& s) {
  if (s.eglSurface != EGL_NO_SURFACE) {
    // Never a destroyed surface current: the context goes on without one.
    if (eglGetCurrentSurface(EGL_DRAW) == s.eglSurface ||
        eglGetCurrentSurface(EGL_READ) == s.eglSurface) {
      eglMakeCurrent(g_egl, EGL_NO_SURFACE, EGL_NO_SURFACE, eglGetCurrentContext());
    }
    eglDestroySurface(g_egl, s.eglSurface);
    s.eglSurface = EGL_NO_SURFACE;
  }
  if (s.eglWindow != nullptr) wl_egl_window_destroy(s.eglWindow);
  if (s.frame != nullptr) wl_callback_destroy(s.frame);
  if (s.viewport != nullptr) wp_viewport_destroy(s.viewport);
  if (s.fractional != nullptr) wp_fractional_scale_v1_destroy(s.fractional);
  if (s.toplevel != nullptr) xdg_toplevel_destroy(s.toplevel);
#ifdef VELLUMRIG_LAYER_SHELL
  if (s.layer != nullptr) zwlr_layer_surface_v1_destroy(s.layer);
#endif
  s.layer = nullptr;
  if (s.xdgSurface != nullptr) xdg_surface_destroy(s.xdgSurface);
  if (s.surface != nullptr) {
    WaylandDisplay& d = Compositor();
    if (d.keyboardFocus() == s.surface) d.KeyboardFocus(nullptr);
    wl_surface_destroy(s.surface);
  }
  s.eglWindow = nullptr;
  s.frame = nullptr;
  s.viewport = nullptr;
  s.fractional = nullptr;
  s.toplevel = nullptr;
  s.xdgSurface = nullptr;
  s.surface = nullptr;
  s.configured = false;
}

bool WaylandWindow::CoversScreen() const {
  return saver_ || (form().WindowState() == wsMaximized && form().BorderStyle() == bsNone);
}

bool WaylandWindow::Showing() const {
  for (const auto& s : surfaces_) {
    if (s->configured) return true;
  }
  return false;
}

bool WaylandWindow::Owns(wl_surface* surface) const {
  for (const auto& s : surfaces_) {
    if (s->surface == surface) return true;
  }
  return statusBar_ != nullptr && statusBar_->Owns(surface);
}

bool WaylandWindow::BoxParent(wl_surface* focus, wl_surface*& parent, Rect& area) const {
  const Surface* chosen = nullptr;
  for (const auto& s : surfaces_) {
    if (!s->configured) continue;
    if (chosen == nullptr || s->surface == focus) chosen = s.get();
    if (s->surface == focus) break;
  }
  if (chosen == nullptr) return false;
  parent = chosen->surface;
  area = Rect{0, 0, chosen->width, chosen->height};
  return true;
}

void WaylandWindow::SyncStatusBar() {
  if (statusBar_ == nullptr) return;
  std::vector<WaylandStatusBar::Parent> parents;
  for (const auto& s : surfaces_) {
    parents.push_back(WaylandStatusBar::Parent{
        s->surface, Rect{s->logicalLeft, s->logicalTop, s->width, s->height}, s->configured});
  }
  // 19 logical pixels tall, whatever the scale: in logical coordinates.
  int width = logicalWidth_, height = logicalHeight_;
  if (width <= 0 || height <= 0) {
    width = static_cast<int>(form().ClientWidth() / scaleX_);
    height = static_cast<int>(form().ClientHeight() / scaleY_);
  }
  statusBar_->Sync(width, height, parents);
}

void WaylandWindow::StatusBarChanged(const StatusBarLayout& layout) {
  if (statusBar_ == nullptr) return;
  statusBar_->SetLayout(layout);
  SyncStatusBar();
}

void WaylandWindow::AddSurface(const WaylandOutput* output, int left, int top, int width,
                               int height) {
  WaylandDisplay& d = Compositor();
  auto s = std::make_unique<Surface>();
  s->window = this;
  s->output = output;
  s->left = left;
  s->top = top;
  s->width = width;
  s->height = height;
  s->surface = wl_compositor_create_surface(d.compositor());
  if (d.fractionalScale() != nullptr) {
    // Until the compositor says which scale it prefers, the output's.
    s->fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(d.fractionalScale(), s->surface);
    wp_fractional_scale_v1_add_listener(s->fractional, &kFractional, s.get());
  }
#ifdef VELLUMRIG_LAYER_SHELL
  if (saver_ && d.layerShell() != nullptr && output != nullptr) {
    s->layer =
        zwlr_layer_shell_v1_get_layer_surface(d.layerShell(), s->surface, output->output,
                                              ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vellumrig-saver");
    zwlr_layer_surface_v1_add_listener(s->layer, &kLayer, s.get());
    zwlr_layer_surface_v1_set_anchor(
        s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over the panels' zones too, not beside them.
    zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
    // 1: exclusive (a boolean before version 4, with the same effect).
    zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer, 1);
    wl_surface_commit(s->surface);
    surfaces_.push_back(std::move(s));
    return;
  }
#endif
  s->xdgSurface = xdg_wm_base_get_xdg_surface(d.wmBase(), s->surface);
  xdg_surface_add_listener(s->xdgSurface, &kSurface, s.get());
  s->toplevel = xdg_surface_get_toplevel(s->xdgSurface);
  xdg_toplevel_add_listener(s->toplevel, &kToplevel, s.get());
  xdg_toplevel_set_app_id(s->toplevel, saver_ ? "vellumrig-saver" : "vellumrig");
  xdg_toplevel_set_title(s->toplevel, form().Caption().c_str());
  if (output != nullptr) xdg_toplevel_set_fullscreen(s->toplevel, output->output);
  // The first commit, without a buffer, asks for the first configure.
  wl_surface_commit(s->surface);
  surfaces_.push_back(std::move(s));
}

void WaylandWindow::Show() {
  if (shown_) return;
  shown_ = true;
  NoteShown(MonotonicMs());
  WaylandDisplay& d = Compositor();
  if (CoversScreen()) {
    // One on every output whose place is known; none when there is no
    // output yet (OutputsChanged adds them as they come).
    for (const auto& o : d.outputs()) {
      if (!o->ready || o->gone || o->width <= 0 || o->height <= 0) continue;
      AddSurface(o.get(), 0, 0, o->width, o->height);
    }
  } else {
    AddSurface(nullptr, 0, 0, form().ClientWidth(), form().ClientHeight());
  }
  // The resize that showing raises reaches the form before any paint.
  Layout(Resize::kAlways);
  wl_display_flush(d.display());
}

void WaylandWindow::OutputsChanged() {
  if (!shown_ || !CoversScreen()) return;
  WaylandDisplay& d = Compositor();
  bool dropped = false;
  for (auto it = surfaces_.begin(); it != surfaces_.end();) {
    if ((*it)->output != nullptr && (*it)->output->gone) {
      dropped = dropped || (*it)->configured;
      DropSurface(**it);
      it = surfaces_.erase(it);
    } else {
      ++it;
    }
  }
  FollowFrames();
  if (dropped) RepairFullscreen();
  for (const auto& o : d.outputs()) {
    if (!o->ready || o->gone || o->width <= 0 || o->height <= 0) continue;
    const bool covered = std::any_of(surfaces_.begin(), surfaces_.end(),
                                     [&o](const auto& s) { return s->output == o.get(); });
    if (!covered) AddSurface(o.get(), 0, 0, o->width, o->height);
  }
  Layout(Resize::kIfChanged);
  SyncStatusBar();
  Invalidate();
  wl_display_flush(d.display());
}

void WaylandWindow::Layout(Resize resize) {
  WaylandDisplay& d = Compositor();
  int x = 0, y = 0, width = form().ClientWidth(), height = form().ClientHeight();
  if (CoversScreen()) {
    // With no output, the last size stays (unless showing asks for one).
    if (!d.Bounds(x, y, width, height) || surfaces_.empty()) {
      if (resize == Resize::kAlways) DeliverResize(width, height);
      return;
    }
  } else if (!surfaces_.empty()) {
    // A window that does not cover the screen takes the size it is given.
    width = surfaces_.front()->width;
    height = surfaces_.front()->height;
  }
  int largestWidth = 0, largestHeight = 0;
  GlLargest(largestWidth, largestHeight);
  double scaleX = 0, scaleY = 0;
  for (auto& s : surfaces_) {
    const WaylandOutput* o = s->output;
    BufferInput in;
    in.width = std::max(s->width, 1);
    in.height = std::max(s->height, 1);
    if (o != nullptr) {
      in.logicalWidth = o->width;
      in.logicalHeight = o->height;
      OutputPixels(o->modeWidth, o->modeHeight, o->transform, in.pixelWidth, in.pixelHeight);
      in.wholeScale = o->scale;
    }
    in.preferred = d.fractionalScale() != nullptr ? s->preferred : 0;
    in.viewporter = d.viewporter() != nullptr;
    in.largestWidth = largestWidth;
    in.largestHeight = largestHeight;
    const BufferPlan plan = PlanBuffer(in);
    if (plan.viewport) {
      if (s->viewport == nullptr)
        s->viewport = wp_viewporter_get_viewport(d.viewporter(), s->surface);
      if (s->viewportWidth != in.width || s->viewportHeight != in.height) {
        wp_viewport_set_destination(s->viewport, in.width, in.height);
        s->viewportWidth = in.width;
        s->viewportHeight = in.height;
      }
    } else if (s->viewport != nullptr && s->viewportWidth != -1) {
      wp_viewport_set_destination(s->viewport, -1, -1);
      s->viewportWidth = s->viewportHeight = -1;
    }
    if (plan.bufferScale != s->bufferScale) {
      wl_surface_set_buffer_scale(s->surface, plan.bufferScale);
      s->bufferScale = plan.bufferScale;
    }
    if (plan.width != s->bufferWidth || plan.height != s->bufferHeight) {
      s->bufferWidth = plan.width;
      s->bufferHeight = plan.height;
      if (s->eglWindow != nullptr)
        wl_egl_window_resize(s->eglWindow, plan.width, plan.height, 0, 0);
    }
    // The scale the surface shows, GL's limit aside: a buffer scaled down
    // to fit would otherwise make the whole picture smaller.
    const BufferPlan unlimited = [&in] {
      BufferInput any = in;
      any.largestWidth = any.largestHeight = INT_MAX;
      return PlanBuffer(any);
    }();
    s->scaleX = static_cast<double>(unlimited.width) / in.width;
    s->scaleY = static_cast<double>(unlimited.height) / in.height;
    // The widgets' subsurfaces take whole buffer scales: the preferred
    // scale, or the output's, is the one they round up.
    s->scale = in.preferred > 0 ? in.preferred : std::max(in.wholeScale, 1);
    scaleX = std::max(scaleX, s->scaleX);
    scaleY = std::max(scaleY, s->scaleY);
  }
  ClientScale(width, height, largestWidth, largestHeight, scaleX, scaleY);
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  for (auto& s : surfaces_) {
    const WaylandOutput* o = s->output;
    // An output's part is its logical rectangle, whatever size its surface
    // was last given: the parts tile the client area.
    const Rect part = o != nullptr
                          ? ClientPart(o->x - x, o->y - y, o->width, o->height, scaleX, scaleY)
                          : ClientPart(0, 0, width, height, scaleX, scaleY);
    s->left = part.x;
    s->top = part.y;
    s->logicalLeft = o != nullptr ? o->x - x : 0;
    s->logicalTop = o != nullptr ? o->y - y : 0;
    s->partWidth = part.width;
    s->partHeight = part.height;
  }
  logicalWidth_ = width;
  logicalHeight_ = height;
  const int clientWidth = ScaleLength(width, scaleX);
  const int clientHeight = ScaleLength(height, scaleY);
  if (resize == Resize::kAlways || clientWidth != form().ClientWidth() ||
      clientHeight != form().ClientHeight()) {
    DeliverResize(clientWidth, clientHeight);
  }
  SyncStatusBar();
}

void WaylandWindow::Configured(Surface& s, int, int) {
  if (s.output != nullptr) {
    // Its output may have gone since the surface asked to cover it: mapped
    // now, the compositor would put it elsewhere.
    if (s.output->gone) return;
    if (repair_ != nullptr && s.configured && !s.fullscreen && s.toplevel != nullptr) {
      xdg_toplevel_set_fullscreen(s.toplevel, s.output->output);
    }
  }
  s.configured = true;
  FollowFrames();
  Layout(Resize::kIfChanged);
  Invalidate();
}

// Only while the compositor may still act on the dropped surface: a window
// moved off its output later (by the user, or by the compositor's rules)
// stays where it was put.
void WaylandWindow::RepairFullscreen() {
  for (auto& s : surfaces_) {
    if (s->output != nullptr && s->configured && !s->fullscreen && s->toplevel != nullptr) {
      xdg_toplevel_set_fullscreen(s->toplevel, s->output->output);
    }
  }
  if (repair_ != nullptr) wl_callback_destroy(repair_);
  repair_ = wl_display_sync(Compositor().display());
  wl_callback_add_listener(repair_, &kRepair, this);
}

void WaylandWindow::RepairDone() {
  wl_callback_destroy(repair_);
  repair_ = nullptr;
}

void WaylandWindow::LayerConfigured(Surface& s, int width, int height) {
  s.fullscreen = true;
  // 0: the surface's own choice, which anchoring to every edge leaves none.
  if (width > 0 && height > 0) {
    s.width = width;
    s.height = height;
  }
  Configured(s, s.width, s.height);
}

void WaylandWindow::LayerClosed(Surface& s) {
  s.configured = false;
  FollowFrames();
}

WaylandWindow* WaylandWindow::Saver() {
  for (FormWindow* w : FormWindow::Windows()) {
    if (Of(w)->saver_) return Of(w);
  }
  return nullptr;
}

bool WaylandWindow::SaverInput(const WaylandEvent& e) {
  using Kind = WaylandEvent::Kind;
  if (e.kind == Kind::kKey) return true;
  if (e.kind == Kind::kKeyboardLeave || e.kind == Kind::kPointerLeave) {
    // Only where it can be above a locker: a toplevel is below one anyway.
    const bool layered = std::any_of(surfaces_.begin(), surfaces_.end(),
                                     [](const auto& s) { return s->layer != nullptr; });
    if (layered && e.surface != nullptr && Owns(e.surface)) {
      (e.kind == Kind::kKeyboardLeave ? keyboardLeft_ : pointerLeft_) = true;
      // The focus may be moving to another of its surfaces: what the
      // compositor sent with the leave is read before the round trip's end.
      if (focusCheck_ != nullptr) wl_callback_destroy(focusCheck_);
      focusCheck_ = wl_display_sync(Compositor().display());
      wl_callback_add_listener(focusCheck_, &kFocusCheck, this);
    }
    return false;
  }
  const Surface* on = nullptr;
  for (const auto& s : surfaces_) {
    if (s->surface == e.surface) on = s.get();
  }
  if (on == nullptr) return false;
  if (e.kind == Kind::kButton) return e.down;
  if (e.kind == Kind::kWheel) return e.wheel != 0;
  if (e.kind != Kind::kMotion && e.kind != Kind::kEnter) return false;
  const double x = on->logicalLeft + e.x, y = on->logicalTop + e.y;
  if (!pointerSeen_) {
    pointerSeen_ = true;
    pointerX_ = x;
    pointerY_ = y;
    return false;
  }
  return std::fabs(x - pointerX_) > kSaverSlackPx || std::fabs(y - pointerY_) > kSaverSlackPx;
}

void WaylandWindow::FocusChecked() {
  wl_callback_destroy(focusCheck_);
  focusCheck_ = nullptr;
  WaylandDisplay& d = Compositor();
  const auto ours = [this](wl_surface* focus) { return focus != nullptr && Owns(focus); };
  if ((keyboardLeft_ && !ours(d.keyboardFocus())) ||
      (pointerLeft_ && !ours(d.pointerState().focus))) {
    focusLost_ = true;
  }
  keyboardLeft_ = pointerLeft_ = false;
}

std::vector<SaverViewport> WaylandWindow::Viewports(int width, int height) const {
  std::vector<SaverViewport> views;
  for (const auto& s : surfaces_) {
    if (s->partWidth <= 0 || s->partHeight <= 0) continue;
    // GL's rows go bottom up.
    views.push_back(
        SaverViewport{s->left, height - (s->top + s->partHeight), s->partWidth, s->partHeight});
  }
  if (views.empty()) views.push_back(SaverViewport{0, 0, width, height});
  return views;
}

void WaylandWindow::ScaleChanged(Surface& s, double scale) {
  if (scale <= 0 || scale == s.preferred) return;
  s.preferred = scale;
  Layout(Resize::kIfChanged);
  Invalidate();
}

bool WaylandWindow::ToClient(wl_surface* surface, double x, double y, int& clientX, int& clientY,
                             Area& area) const {
  int barX = 0, barY = 0;
  if (statusBar_ != nullptr && statusBar_->ClientPoint(surface, x, y, barX, barY)) {
    // The bar lays itself out in logical pixels.
    clientX = static_cast<int>(barX * scaleX_);
    clientY = static_cast<int>(barY * scaleY_);
    area = Area::kStatusBar;
    return true;
  }
  for (const auto& s : surfaces_) {
    if (s->surface != surface) continue;
    SurfaceToClient(Rect{s->left, s->top, s->partWidth, s->partHeight}, scaleX_, scaleY_, x, y,
                    clientX, clientY);
    area = Area::kClient;
    return true;
  }
  return false;
}

double WaylandWindow::ScaleOf(const wl_surface* surface) const {
  for (const auto& s : surfaces_) {
    if (s->surface == surface) return s->scale;
  }
  return 1;
}

void WaylandWindow::CloseRequested(Surface& s) {
  WaylandEvent event{WaylandEvent::Kind::kClose};
  event.surface = s.surface;
  Compositor().events().push_back(event);
}

void WaylandWindow::CaptionChanged() {
  for (auto& s : surfaces_) {
    if (s->toplevel != nullptr) xdg_toplevel_set_title(s->toplevel, form().Caption().c_str());
  }
}

void WaylandWindow::Paint() { DeliverPaint(); }

void WaylandWindow::FrameDone(Surface& s) {
  wl_callback_destroy(s.frame);
  s.frame = nullptr;
  FollowFrames();
}

void WaylandWindow::FollowFrames() {
  NoteFrameWanted(std::any_of(surfaces_.begin(), surfaces_.end(),
                              [](const auto& s) { return s->configured && s->frame == nullptr; }));
}

void WaylandWindow::ClientSizeChanged(int, int) {
  if (CurrentGlContext() != nullptr) EnsureFramebuffer();
  SyncStatusBar();
}

// --- OpenGL

bool WaylandWindow::GlGetDc(void*& dc) {
  dc = nullptr;
  return true;
}

bool WaylandWindow::GlReleaseDc(void*) { return true; }

int WaylandWindow::GlChooseFormat(void*, const PIXELFORMATDESCRIPTOR& request, std::string& why) {
  const EGLDisplay d = WaylandEglDisplay(why);
  if (d == EGL_NO_DISPLAY) return 0;
  if (request.pixelType == PFD_TYPE_COLORINDEX) {
    why = "EGL has no colour-index formats";
    return 0;
  }
  // GL draws into a frame buffer of its own (see the header): the surface's
  // format needs only colour.
  const EGLint attribs[] = {EGL_SURFACE_TYPE,
                            EGL_WINDOW_BIT,
                            EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_BIT,
                            EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_NONE};
  EGLConfig match = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(d, attribs, &match, 1, &count) || count < 1) {
    why = "EGL offers no OpenGL window format on the Wayland compositor";
    return 0;
  }
  EGLint all = 0;
  eglGetConfigs(d, nullptr, 0, &all);
  std::vector<EGLConfig> configs(static_cast<std::size_t>(all));
  eglGetConfigs(d, configs.data(), all, &all);
  for (EGLint i = 0; i < all; ++i) {
    if (configs[static_cast<std::size_t>(i)] == match) return i + 1;
  }
  why = "EGL lists no format it chose";
  return 0;
}

bool WaylandWindow::GlSetFormat(void*, int format, const PIXELFORMATDESCRIPTOR*, std::string& why) {
  const EGLDisplay d = WaylandEglDisplay(why);
  if (d == EGL_NO_DISPLAY) return false;
  EGLint all = 0;
  eglGetConfigs(d, nullptr, 0, &all);
  if (format < 1 || format > all) {
    why = "no such pixel format";
    return false;
  }
  std::vector<EGLConfig> configs(static_cast<std::size_t>(all));
  eglGetConfigs(d, configs.data(), all, &all);
  if (config_ != nullptr) return config_ == configs[static_cast<std::size_t>(format - 1)];
  config_ = configs[static_cast<std::size_t>(format - 1)];
  return true;
}

void* WaylandWindow::GlCreateContext(void*, std::string& why) {
  const EGLDisplay d = WaylandEglDisplay(why);
  if (d == EGL_NO_DISPLAY) return nullptr;
  if (config_ == nullptr) {
    why = "the window has no pixel format";
    return nullptr;
  }
  // The fixed-function calls and the fast renderer's extensions need the
  // compatibility profile, which is what EGL gives desktop OpenGL unless
  // told otherwise; asked for anyway.
  const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(d, config_, EGL_NO_CONTEXT, attribs);
  if (context == EGL_NO_CONTEXT) context = eglCreateContext(d, config_, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    why = "EGL cannot make an OpenGL context";
    return nullptr;
  }
  return context;
}

bool WaylandWindow::GlMakeCurrent(void*, void* context, std::string& why) {
  const EGLDisplay d = WaylandEglDisplay(why);
  if (d == EGL_NO_DISPLAY) return false;
  if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context))) {
    why = "the OpenGL context cannot draw without a surface (EGL_KHR_surfaceless_context)";
    return false;
  }
  if (context != context_) {
    // Frame buffers are the context's own.
    framebuffer_ = color_ = depth_ = 0;
    framebufferWidth_ = framebufferHeight_ = 0;
    context_ = context;
  }
  if (!EnsureFramebuffer()) {
    why = "the OpenGL context has no frame buffer objects";
    return false;
  }
  return true;
}

bool WaylandWindow::EnsureFramebuffer() {
  const FramebufferCalls& gl = Fb();
  if (gl.genFramebuffers == nullptr || gl.blitFramebuffer == nullptr) return false;
  // The client area fits (Layout); a form's own size that does not is cut.
  int largestWidth = 0, largestHeight = 0;
  GlLargest(largestWidth, largestHeight);
  const int width = std::clamp(form().ClientWidth(), 1, largestWidth);
  const int height = std::clamp(form().ClientHeight(), 1, largestHeight);
  if (framebuffer_ == 0) {
    gl.genFramebuffers(1, &framebuffer_);
    gl.genRenderbuffers(1, &color_);
    gl.genRenderbuffers(1, &depth_);
  }
  if (width != framebufferWidth_ || height != framebufferHeight_) {
    gl.bindRenderbuffer(GL_RENDERBUFFER, color_);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.bindRenderbuffer(GL_RENDERBUFFER, depth_);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    framebufferWidth_ = width;
    framebufferHeight_ = height;
  }
  gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  return gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void WaylandWindow::DropFramebuffer() {
  const FramebufferCalls& gl = Fb();
  if (framebuffer_ == 0 || gl.deleteFramebuffers == nullptr) return;
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.deleteFramebuffers(1, &framebuffer_);
  gl.deleteRenderbuffers(1, &color_);
  gl.deleteRenderbuffers(1, &depth_);
  framebuffer_ = color_ = depth_ = 0;
}

bool WaylandWindow::GlSwap(void*) { return CopyToSurfaces(false); }

bool WaylandWindow::PresentStale() {
  if (PaintOwed() || CurrentGlContext() == nullptr) return false;
  const bool any = std::any_of(surfaces_.begin(), surfaces_.end(), [](const auto& s) {
    return s->configured && s->stale && s->frame == nullptr;
  });
  return any && CopyToSurfaces(true);
}

bool WaylandWindow::CopyToSurfaces(bool staleOnly) {
  std::string why;
  const EGLDisplay d = WaylandEglDisplay(why);
  const EGLContext context = eglGetCurrentContext();
  if (d == EGL_NO_DISPLAY || context == EGL_NO_CONTEXT || framebuffer_ == 0) return false;
  const FramebufferCalls& gl = Fb();
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  bool ok = true;
  for (auto& s : surfaces_) {
    if (!s->configured || config_ == nullptr || (staleOnly && !s->stale)) continue;
    // A surface whose last frame the compositor has not shown yet takes
    // none: it is not shown now, or gets this one once it asks again.
    if (s->frame != nullptr) {
      s->stale = true;
      continue;
    }
    if (s->eglWindow == nullptr) {
      s->eglWindow = wl_egl_window_create(s->surface, s->bufferWidth, s->bufferHeight);
      s->eglSurface = eglCreateWindowSurface(
          d, config_, reinterpret_cast<EGLNativeWindowType>(s->eglWindow), nullptr);
      if (s->eglSurface == EGL_NO_SURFACE) {
        ok = false;
        continue;
      }
      if (!eglMakeCurrent(d, s->eglSurface, s->eglSurface, context)) {
        ok = false;
        continue;
      }
      // No swap waits for the compositor (see the header).
      eglSwapInterval(d, 0);
    } else if (s->eglSurface == EGL_NO_SURFACE ||
               !eglMakeCurrent(d, s->eglSurface, s->eglSurface, context)) {
      ok = false;
      continue;
    }
    s->stale = false;
    glDisable(GL_SCISSOR_TEST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // GL's rows go bottom up. A part at the buffer's size is copied pixel
    // for pixel; one drawn at a larger scale than the surface's is filtered.
    const int bottom = framebufferHeight_ - (s->top + s->partHeight);
    const bool exact = s->partWidth == s->bufferWidth && s->partHeight == s->bufferHeight;
    gl.blitFramebuffer(s->left, bottom, s->left + s->partWidth, bottom + s->partHeight, 0, 0,
                       s->bufferWidth, s->bufferHeight, GL_COLOR_BUFFER_BIT,
                       exact ? GL_NEAREST : GL_LINEAR);
    // Asked before the swap, so that the swap's commit carries it.
    s->frame = wl_surface_frame(s->surface);
    wl_callback_add_listener(s->frame, &kFrame, s.get());
    if (!eglSwapBuffers(d, s->eglSurface)) {
      // Nothing committed: no callback to wait for.
      wl_callback_destroy(s->frame);
      s->frame = nullptr;
      ok = false;
    }
  }
  FollowFrames();
  eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
  gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  return ok;
}

bool WaylandWindow::CaptureClient(int& width, int& height, std::vector<std::uint8_t>& rgb) {
  if (!Showing() || CurrentGlContext() == nullptr || framebuffer_ == 0) return false;
  width = framebufferWidth_;
  height = framebufferHeight_;
  std::size_t bytes = 0;
  if (!PictureBytes(width, height, 3, bytes)) return false;
  std::vector<std::uint8_t> rows(bytes);
  Fb().bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  rgb.resize(rows.size());
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    std::memcpy(rgb.data() + static_cast<std::size_t>(y) * stride,
                rows.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride);
  }
  return true;
}

}  // namespace platform
