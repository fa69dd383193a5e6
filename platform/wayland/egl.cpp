// EGL on the compositor's connection (egl.h) and WaylandWindow's GL
// (wayland_window.h): FormWindow's Gl functions over EGL, the frame buffer
// object GL draws the client area into, and the buffer swap that copies
// each surface's part of it to that surface's EGL window surface and asks
// for its frame callback.
#include "platform/wayland/egl.h"

#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstring>

#include "platform/wayland/display.h"
#include "platform/wayland/scale.h"
#include "platform/wayland/wayland_window.h"

namespace platform {
namespace {

// --- EGL and the frame buffer's GL entries

EGLDisplay g_egl = EGL_NO_DISPLAY;
// Kept because only the first call to WaylandEglDisplay tries EGL: later calls copy this same
// reason into their `why`.
std::string g_eglWhy;

// GL entry points newer than the basic GL calls, looked up by name at run time, so a field can be
// null and has to be tested before the first use that depends on it.
struct FramebufferFunctions {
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
  // Set once the lookups have run, whatever they found: a function that came back null is not
  // looked up again.
  bool loaded = false;
};

template <class T>
void Load(T& f, const char* name) {
  // T comes from the field passed in, so nothing but the spelling of `name` ties the pointer's
  // type to the function it receives. The two must be kept in step by hand.
  f = reinterpret_cast<T>(eglGetProcAddress(name));
}

// The frame buffer objects' GL functions, looked up on first use (a
// null one is missing).
const FramebufferFunctions& FramebufferGl() {
  // One table serves every context: the addresses eglGetProcAddress returns do not depend on the
  // context current at the time.
  static FramebufferFunctions calls;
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

// --- the frame callback each swap asks for

void OnFrameDone(void* data, wl_callback*, std::uint32_t) {
  // `data` is the Surface that CopyToSurfaces gave the listener. It must still exist when the
  // callback fires, so a Surface that goes away has to destroy its pending callback first.
  WaylandWindow::Surface& s = *static_cast<WaylandWindow::Surface*>(data);
  s.window->FrameDone(s);
}
const wl_callback_listener kFrame = {OnFrameDone};

}  // namespace

// The answer is kept in two statics, where a width of 0 means the question has not been asked yet.
// The context made here is temporary and is destroyed before the function returns.
void GlLargest(int& width, int& height) {
  static int largestWidth = 0, largestHeight = 0;
  if (largestWidth == 0) {
    // The fallback is stored before anything is tried, so a failure at any step below leaves 16384
    // in place and also stops the next call from trying again.
    largestWidth = largestHeight = 16384;
    std::string why;
    const EGLDisplay d = WaylandEglDisplay(why);
    const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (d != EGL_NO_DISPLAY && eglChooseConfig(d, attribs, &config, 1, &count) && count > 0) {
      // This makes a desktop OpenGL context, not an OpenGL ES one, because WaylandEglDisplay has
      // already bound that API. The display must therefore be fetched first.
      const EGLContext context = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
      if (context != EGL_NO_CONTEXT) {
        // The caller may have a context current: EnsureFramebuffer asks for these limits in the
        // middle of its GL work. Without putting the binding back, its next GL calls would have no
        // context.
        const EGLContext was = eglGetCurrentContext();
        const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
        const EGLSurface read = eglGetCurrentSurface(EGL_READ);
        if (eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
          GLint viewport[2] = {0, 0}, renderbuffer = 0, texture = 0;
          glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
          glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
          glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
          // Takes the least of the limits that are known; a limit of 0 or less counts as not told
          // and is passed over. For 32768, 16384 and 0 it gives 16384.
          const auto smallest = [](GLint a, GLint b, GLint c) {
            GLint m = 1 << 30;
            for (const GLint v : {a, b, c}) {
              if (v > 0) m = std::min(m, v);
            }
            return m;
          };
          // With no limit told, `smallest` would return its starting value of 1 << 30, so the
          // fallback is kept instead.
          if (viewport[0] > 0 || renderbuffer > 0 || texture > 0) {
            largestWidth = smallest(viewport[0], renderbuffer, texture);
            largestHeight = smallest(viewport[1], renderbuffer, texture);
          }
          // Done before the destroy below, since EGL puts off destroying a context for as long as
          // it is current.
          eglMakeCurrent(d, draw, read, was);
        }
        eglDestroyContext(d, context);
      }
    }
  }
  width = largestWidth;
  height = largestHeight;
}

// EGL is tried once per run and the outcome stays, good or bad. `why` is written only when there
// is no display. After WaylandEglTerminate this does not start EGL again but returns
// EGL_NO_DISPLAY.
EGLDisplay WaylandEglDisplay(std::string& why) {
  static bool tried = false;
  if (!tried) {
    tried = true;
    wl_display* display = Compositor().display();
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
    // The older call takes the bare native pointer and leaves EGL to work out which window system
    // it belongs to.
    if (d == EGL_NO_DISPLAY) d = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
      g_eglWhy = "EGL cannot draw on the Wayland compositor";
    } else if (!eglBindAPI(EGL_OPENGL_API)) {
      g_eglWhy = "EGL offers no desktop OpenGL on the Wayland compositor";
    } else {
      // Stored only after all steps succeeded: a g_egl other than EGL_NO_DISPLAY means initialised
      // and bound to desktop OpenGL.
      g_egl = d;
    }
  }
  if (g_egl == EGL_NO_DISPLAY) why = g_eglWhy;
  return g_egl;
}

void WaylandEglTerminate() {
  if (g_egl == EGL_NO_DISPLAY) return;
  // Nothing may stay current here: eglTerminate only marks current contexts and surfaces for
  // deletion, and they would live on past the connection they use.
  eglMakeCurrent(g_egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(g_egl);
  eglReleaseThread();
  g_egl = EGL_NO_DISPLAY;
}

// Each handle is tested by itself, because CopyToSurfaces can leave an eglWindow whose EGL surface
// could not be made. The EGL surface goes first, as it draws through the eglWindow. Both fields
// end up null, and CopyToSurfaces then makes new ones at the current buffer size.
void WaylandWindow::DropEglSurface(Surface& s) {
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
  s.eglWindow = nullptr;
}

// --- OpenGL

bool WaylandWindow::GlGetDc(void*& dc) {
  // There is no device context on Wayland. The other Gl functions here ignore their first
  // parameter, so null serves as the handle.
  dc = nullptr;
  return true;
}

bool WaylandWindow::GlReleaseDc(void*) { return true; }

// Returns a format number as GlSetFormat expects it: the config's place in eglGetConfigs' list,
// counted from 1, so that 0 can mean failure. Of the request only the pixel type is looked at.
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
  // The sizes of 8 are minimums, and only the first config in EGL's own order of preference is
  // taken.
  if (!eglChooseConfig(d, attribs, &match, 1, &count) || count < 1) {
    why = "EGL offers no OpenGL window format on the Wayland compositor";
    return 0;
  }
  // The first call only asks how many configs there are, the second fills the list. A match at
  // configs[4] is returned as format 5.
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
  // Formats count from 1: with 40 configs, 1 to 40 are accepted, and 40 reads configs[39].
  if (format < 1 || format > all) {
    why = "no such pixel format";
    return false;
  }
  std::vector<EGLConfig> configs(static_cast<std::size_t>(all));
  eglGetConfigs(d, configs.data(), all, &all);
  // A window keeps its first format, since its context and its EGL surfaces are made from config_.
  // Setting the same one again succeeds, a different one fails.
  if (config_ != nullptr) return config_ == configs[static_cast<std::size_t>(format - 1)];
  config_ = configs[static_cast<std::size_t>(format - 1)];
  return true;
}

// GlSetFormat must have succeeded first, because the context is made from config_. The EGLContext
// is returned as a plain pointer, and GlMakeCurrent casts it back.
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
  // An EGL that refuses the profile attribute is asked again without any, which leaves the profile
  // to its default.
  if (context == EGL_NO_CONTEXT) context = eglCreateContext(d, config_, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    why = "EGL cannot make an OpenGL context";
    return nullptr;
  }
  return context;
}

// The context is made current without a surface, and the form draws into framebuffer_. The window
// surfaces become current only inside CopyToSurfaces, which returns to this state when it is done.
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
    // EnsureFramebuffer never asks for less than 1 x 1, so 0 x 0 cannot match and the new
    // context's renderbuffers are sure to get storage.
    framebufferWidth_ = framebufferHeight_ = 0;
    context_ = context;
  }
  // Runs on each call, not just for a new context, so the frame buffer follows the form's client
  // size. It needs the context current, hence its place after eglMakeCurrent.
  if (!EnsureFramebuffer()) {
    why = "the OpenGL context has no frame buffer objects";
    return false;
  }
  return true;
}

// Makes the objects once per context, gives them new storage when the client size changed, and
// leaves framebuffer_ bound for the form to draw into.
bool WaylandWindow::EnsureFramebuffer() {
  const FramebufferFunctions& gl = FramebufferGl();
  if (gl.genFramebuffers == nullptr || gl.blitFramebuffer == nullptr) return false;
  // The client area fits (Layout); a form's own size that does not is cut.
  int largestWidth = 0, largestHeight = 0;
  GlLargest(largestWidth, largestHeight);
  // The lower bound matters as well: a client width of 0 becomes 1, because an attachment without
  // area would leave the frame buffer incomplete.
  const int width = std::clamp(form().ClientWidth(), 1, largestWidth);
  const int height = std::clamp(form().ClientHeight(), 1, largestHeight);
  if (framebuffer_ == 0) {
    gl.genFramebuffers(1, &framebuffer_);
    gl.genRenderbuffers(1, &color_);
    gl.genRenderbuffers(1, &depth_);
  }
  // New storage loses the picture drawn so far, so it is allocated only when the size really
  // differs.
  if (width != framebufferWidth_ || height != framebufferHeight_) {
    gl.bindRenderbuffer(GL_RENDERBUFFER, color_);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.bindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Depth and stencil share this one renderbuffer, which is why it is attached below at the
    // combined attachment point.
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    framebufferWidth_ = width;
    framebufferHeight_ = height;
  }
  // GL_FRAMEBUFFER binds for drawing and reading at once.
  gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  return gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The names are deleted in whichever context is current, so the one that made them must be current
// when this is called.
void WaylandWindow::DropFramebuffer() {
  const FramebufferFunctions& gl = FramebufferGl();
  if (framebuffer_ == 0 || gl.deleteFramebuffers == nullptr) return;
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.deleteFramebuffers(1, &framebuffer_);
  gl.deleteRenderbuffers(1, &color_);
  gl.deleteRenderbuffers(1, &depth_);
  framebuffer_ = color_ = depth_ = 0;
}

// Copies to every configured surface, whether stale or not; a surface still waiting for its frame
// callback is marked stale and left to PresentStale.
bool WaylandWindow::GlSwap(void*) { return CopyToSurfaces(false); }

// Gives the surfaces a swap had to pass over the picture still held in framebuffer_, without
// drawing it again. False means either that nothing was copied or that a copy failed.
bool WaylandWindow::PresentStale() {
  if (PaintOwed() || CurrentGlContext() == nullptr) return false;
  // Looked for first, so that the current surface is not switched back and forth when no surface
  // could take the picture.
  const bool any = std::any_of(surfaces_.begin(), surfaces_.end(), [](const auto& s) {
    return s->configured && s->stale && s->frame == nullptr;
  });
  return any && CopyToSurfaces(true);
}

// Makes each surface's EGL window current in turn with the form's own context, copies its part and
// swaps. A surface that fails makes the result false but does not keep the others from being
// served.
bool WaylandWindow::CopyToSurfaces(bool staleOnly) {
  std::string why;
  const EGLDisplay d = WaylandEglDisplay(why);
  const EGLContext context = eglGetCurrentContext();
  if (d == EGL_NO_DISPLAY || context == EGL_NO_CONTEXT || framebuffer_ == 0) return false;
  const FramebufferFunctions& gl = FramebufferGl();
  // The scissor test also clips a blit, so a scissor the form left on would cut the copy. It is
  // turned off for the copies and restored at the end.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  bool ok = true;
  for (auto& s : surfaces_) {
    if (!s->configured || config_ == nullptr || (staleOnly && !s->stale)) continue;
    // A surface whose last frame the compositor has not shown yet takes
    // none: it is not shown now, or gets this one once it asks again.
    if (s->frame != nullptr) {
      // PresentStale looks for this mark once `frame` is null again.
      s->stale = true;
      continue;
    }
    if (s->eglWindow == nullptr) {
      s->eglWindow = wl_egl_window_create(s->surface, s->bufferWidth, s->bufferHeight);
      s->eglSurface = eglCreateWindowSurface(
          d, config_, reinterpret_cast<EGLNativeWindowType>(s->eglWindow), nullptr);
      // eglWindow stays set after this failure, so later swaps take the branch below and report
      // failure until DropEglSurface clears both.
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
    // Frame buffer 0 is the window surface made current above, so the binding has to follow
    // eglMakeCurrent.
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // GL's rows go bottom up. A part at the buffer's size is copied pixel
    // for pixel; one drawn at a larger scale than the surface's is filtered.
    const int bottom = framebufferHeight_ - (s->top + s->partHeight);
    // For the flip above: in a frame buffer 600 high, a part with top 0 and height 400 gets bottom
    // 200, so GL rows 200 to 600 are copied, the upper 400 as seen. A 1600 x 1200 part for an 800
    // x 600 buffer is not exact and is scaled with GL_LINEAR.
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
      // Left set, it would make every later swap skip this surface while waiting for an answer
      // that cannot come.
      s->frame = nullptr;
      ok = false;
    }
  }
  FollowFrames();
  eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
  // The loop leaves the draw binding at 0, which has nothing behind it without a surface. The
  // form's next drawing needs its own frame buffer back.
  gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  return ok;
}

// Reads the picture from framebuffer_, not from the screen, as tightly packed RGB with the top row
// first. `width` and `height` are the frame buffer's, which can be smaller than the client area
// when that was cut.
bool WaylandWindow::CaptureClient(int& width, int& height, std::vector<std::uint8_t>& rgb) {
  if (!Showing() || CurrentGlContext() == nullptr || framebuffer_ == 0) return false;
  width = framebufferWidth_;
  height = framebufferHeight_;
  std::size_t bytes = 0;
  if (!PictureBytes(width, height, 3, bytes)) return false;
  std::vector<std::uint8_t> rows(bytes);
  FramebufferGl().bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // By default GL pads each row to a multiple of 4 bytes: a row 5 pixels wide would take 16 bytes
  // instead of 15 and the read would run past `rows`.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  rgb.resize(rows.size());
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  // Turns GL's bottom-up rows over: with a height of 3, row 0 of the result comes from row 2 of
  // what was read.
  for (int y = 0; y < height; ++y) {
    std::memcpy(rgb.data() + static_cast<std::size_t>(y) * stride,
                rows.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride);
  }
  return true;
}

}  // namespace platform
