#include "platform/wayland/wayland_window.h"

#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/posix/clock.h"
#include "platform/wayland/display.h"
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
                         wl_array*) {
  WaylandWindow::Surface& s = SurfaceOf(data);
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

WaylandWindow::WaylandWindow(TForm& form) : FormWindow(form) {
  if (TStatusBar* bar = form.FindStatusBar()) {
    statusBar_ = std::make_unique<WaylandStatusBar>();
    bar->SetPeer(this);
  }
}

WaylandWindow::~WaylandWindow() {
  // The bar's subsurfaces before the surfaces they lie on.
  statusBar_.reset();
  for (auto& s : surfaces_) {
    if (s->eglSurface != EGL_NO_SURFACE) {
      if (eglGetCurrentSurface(EGL_DRAW) == s->eglSurface) {
        eglMakeCurrent(g_egl, EGL_NO_SURFACE, EGL_NO_SURFACE, eglGetCurrentContext());
      }
      eglDestroySurface(g_egl, s->eglSurface);
    }
    if (s->eglWindow != nullptr) wl_egl_window_destroy(s->eglWindow);
    if (s->toplevel != nullptr) xdg_toplevel_destroy(s->toplevel);
    if (s->xdgSurface != nullptr) xdg_surface_destroy(s->xdgSurface);
    if (s->surface != nullptr) wl_surface_destroy(s->surface);
  }
  if (CurrentGlContext() != nullptr) DropFramebuffer();
}

bool WaylandWindow::CoversScreen() const {
  return form().WindowState() == wsMaximized && form().BorderStyle() == bsNone;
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

bool WaylandWindow::ToClient(wl_surface* surface, double sx, double sy, int& x, int& y,
                             Area& area) const {
  if (statusBar_ != nullptr && statusBar_->ClientPoint(surface, sx, sy, x, y)) {
    area = Area::kStatusBar;
    return true;
  }
  for (const auto& s : surfaces_) {
    if (s->surface != surface) continue;
    // Whole pixels, as X11 reports the pointer: the one the point is in.
    x = s->left + static_cast<int>(std::floor(sx));
    y = s->top + static_cast<int>(std::floor(sy));
    area = Area::kClient;
    return true;
  }
  return false;
}

bool WaylandWindow::BoxParent(wl_surface* focus, wl_surface*& parent, WidgetRect& area) const {
  const Surface* chosen = nullptr;
  for (const auto& s : surfaces_) {
    if (!s->configured) continue;
    if (chosen == nullptr || s->surface == focus) chosen = s.get();
    if (s->surface == focus) break;
  }
  if (chosen == nullptr) return false;
  parent = chosen->surface;
  area = WidgetRect{0, 0, chosen->width, chosen->height};
  return true;
}

void WaylandWindow::SyncStatusBar() {
  if (statusBar_ == nullptr) return;
  std::vector<WaylandStatusBar::Parent> parents;
  for (const auto& s : surfaces_) {
    parents.push_back(WaylandStatusBar::Parent{
        s->surface, WidgetRect{s->left, s->top, s->width, s->height}, s->configured});
  }
  statusBar_->Sync(Panels(), form().ClientWidth(), form().ClientHeight(), parents);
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
  s->xdgSurface = xdg_wm_base_get_xdg_surface(d.wmBase(), s->surface);
  xdg_surface_add_listener(s->xdgSurface, &kSurface, s.get());
  s->toplevel = xdg_surface_get_toplevel(s->xdgSurface);
  xdg_toplevel_add_listener(s->toplevel, &kToplevel, s.get());
  xdg_toplevel_set_app_id(s->toplevel, "vellumrig");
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
  int width = form().ClientWidth();
  int height = form().ClientHeight();
  if (CoversScreen() && !d.outputs().empty()) {
    int x = 0, y = 0;
    d.Bounds(x, y, width, height);
    for (const auto& o : d.outputs()) {
      if (o->width <= 0 || o->height <= 0) continue;
      AddSurface(o.get(), o->x - x, o->y - y, o->width, o->height);
    }
  } else {
    AddSurface(nullptr, 0, 0, width, height);
  }
  // The resize that showing raises reaches the form before any paint.
  DeliverResize(width, height);
  wl_display_flush(d.display());
}

void WaylandWindow::Configured(Surface& s, int width, int height) {
  s.configured = true;
  if (s.eglWindow != nullptr) wl_egl_window_resize(s.eglWindow, width, height, 0, 0);
  // A window that does not cover the screen takes the size it is given.
  if (s.output == nullptr && (width != form().ClientWidth() || height != form().ClientHeight())) {
    DeliverResize(width, height);
  }
  SyncStatusBar();
  Invalidate();
}

void WaylandWindow::CloseRequested(Surface& s) {
  WaylandEvent event{WaylandEvent::Kind::kClose};
  event.surface = s.surface;
  Compositor().events().push_back(event);
}

void WaylandWindow::CaptionChanged() {
  for (auto& s : surfaces_) xdg_toplevel_set_title(s->toplevel, form().Caption().c_str());
}

void WaylandWindow::Paint() {
  needsPaint_ = false;
  DeliverPaint();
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
  const int width = std::max(form().ClientWidth(), 1);
  const int height = std::max(form().ClientHeight(), 1);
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

bool WaylandWindow::GlSwap(void*) {
  std::string why;
  const EGLDisplay d = WaylandEglDisplay(why);
  const EGLContext context = eglGetCurrentContext();
  if (d == EGL_NO_DISPLAY || context == EGL_NO_CONTEXT || framebuffer_ == 0) return false;
  const FramebufferCalls& gl = Fb();
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  bool ok = true;
  for (auto& s : surfaces_) {
    if (!s->configured || config_ == nullptr) continue;
    if (s->eglWindow == nullptr) {
      s->eglWindow = wl_egl_window_create(s->surface, s->width, s->height);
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
    glDisable(GL_SCISSOR_TEST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // GL's rows go bottom up.
    const int bottom = framebufferHeight_ - (s->top + s->height);
    gl.blitFramebuffer(s->left, bottom, s->left + s->width, bottom + s->height, 0, 0, s->width,
                       s->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (!eglSwapBuffers(d, s->eglSurface)) ok = false;
  }
  eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
  gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  return ok;
}

bool WaylandWindow::CaptureClient(int& width, int& height, std::vector<std::uint8_t>& rgb) {
  if (!Showing() || CurrentGlContext() == nullptr || framebuffer_ == 0) return false;
  width = framebufferWidth_;
  height = framebufferHeight_;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 3);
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
