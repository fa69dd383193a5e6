// Device contexts, pixel formats and rendering contexts on GLX.
//
// A pixel format index is a 1-based position in the screen's list of GLX
// frame-buffer configurations. Setting it gives the window that
// configuration's visual (recreating the X window if needed), after which a
// GLX context of the same configuration can draw into it.
#include <GL/glx.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "platform/winapi.h"
#include "platform/x11/adopted_context.h"
#include "platform/x11/connection.h"
#include "platform/x11/native_window.h"

// An HDC is the address of one of these, owned by g_dcs from GetDC to ReleaseDC. One window may
// have several.
struct DeviceContext {
  platform::NativeWindow* window = nullptr;
  GLXFBConfig config = nullptr;
  int format = 0;  // 0 until SetPixelFormat
};

// An HGLRC is the address of one of these, in g_contexts or g_adopted. When the current one has a
// null dc, SwapBuffers fails and RereadDrawableSize does nothing.
struct GLContextHandle {
  GLXContext context = nullptr;
  DeviceContext* dc = nullptr;  // where it is current, if anywhere
};

namespace {

using platform::NoteOnce;
using platform::X;

// Held by pointer so that the objects keep their addresses as the vector grows: those addresses
// are the callers' handles.
std::vector<std::unique_ptr<DeviceContext>> g_dcs;
std::vector<std::unique_ptr<GLContextHandle>> g_contexts;
// Points into g_contexts or at g_adopted. No context but this one has a non-null dc, so whatever
// changes it must clear the old one's dc first.
GLContextHandle* g_current = nullptr;
// The one context made elsewhere, while it is adopted.
GLContextHandle g_adopted;

constexpr const char* kNoPicture = "no-picture";

std::function<void(const char*)> g_trace;

// Says why there is no picture, unless the reason is that the server has
// gone: the round trip then ends the program with that news instead.
void NoPicture(const std::string& why) {
  XSync(X().display, False);
  NoteOnce(kNoPicture, why);
}

void Trace(const char* call) {
  // Calling an empty std::function throws, so without a sink nothing is called.
  if (g_trace) g_trace(call);
}

// A handle may be stale, so it is only compared with the live ones and not dereferenced. Null when
// none matches.
DeviceContext* LiveDC(HDC dc) {
  for (auto& d : g_dcs) {
    if (d.get() == dc) return d.get();
  }
  return nullptr;
}

// The adopted context is not in g_contexts, so its handle is not found here, and wglMakeCurrent
// and wglDeleteContext turn it down.
GLContextHandle* LiveContext(HGLRC rc) {
  for (auto& c : g_contexts) {
    if (c.get() == rc) return c.get();
  }
  return nullptr;
}

bool HaveGlx() {
  int errorBase = 0, eventBase = 0;
  if (glXQueryExtension(X().display, &errorBase, &eventBase)) return true;
  NoPicture("no picture: the X server does not offer OpenGL (no GLX extension)");
  return false;
}

// Positions in this list are the pixel format indices. ChoosePixelFormat returns position plus one
// and SetPixelFormat subtracts it again, so both need the same unfiltered order.
std::vector<GLXFBConfig> AllConfigs() {
  int count = 0;
  GLXFBConfig* list = glXGetFBConfigs(X().display, X().screen, &count);
  std::vector<GLXFBConfig> configs(list, list + std::max(count, 0));
  if (list != nullptr) XFree(list);
  return configs;
}

int ConfigAttrib(GLXFBConfig config, int attribute) {
  int value = 0;
  glXGetFBConfigAttrib(X().display, config, attribute, &value);
  return value;
}

}  // namespace

void platform::SetCallTrace(std::function<void(const char*)> sink) { g_trace = std::move(sink); }

HDC GetDC(HWND window) {
  Trace("GetDC");
  platform::NativeWindow* w = platform::NativeWindow::FromHandle(window);
  if (w == nullptr) return nullptr;
  g_dcs.push_back(std::make_unique<DeviceContext>());
  g_dcs.back()->window = w;
  return g_dcs.back().get();
}

int ReleaseDC(HWND window, HDC dc) {
  Trace("ReleaseDC");
  DeviceContext* d = LiveDC(dc);
  if (d == nullptr || d->window != platform::NativeWindow::FromHandle(window)) return 0;
  // The context stays bound in GLX, but its link must go before the erase below frees the object
  // it points to.
  for (auto& c : g_contexts) {
    if (c->dc == d) c->dc = nullptr;
  }
  g_dcs.erase(std::find_if(g_dcs.begin(), g_dcs.end(), [d](auto& p) { return p.get() == d; }));
  return 1;
}

// Turns the request into GLX attributes, takes a match and converts it to its 1-based position in
// AllConfigs. Zero means failure and is not a valid index.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
  Trace("ChoosePixelFormat");
  if (LiveDC(dc) == nullptr || request == nullptr || !HaveGlx()) return 0;
  ::Display* d = X().display;
  const DWORD f = request->flags;
  std::vector<int> attribs = {GLX_X_RENDERABLE, True, GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR};
  attribs.insert(attribs.end(),
                 {GLX_RENDER_TYPE,
                  request->pixelType == PFD_TYPE_COLORINDEX ? GLX_COLOR_INDEX_BIT : GLX_RGBA_BIT});
  if (f & PFD_DRAW_TO_WINDOW) attribs.insert(attribs.end(), {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT});
  // With neither flag set, single buffering is demanded outright: False matches only
  // configurations without a back buffer.
  if (!(f & PFD_DOUBLEBUFFER_DONTCARE)) {
    attribs.insert(attribs.end(), {GLX_DOUBLEBUFFER, (f & PFD_DOUBLEBUFFER) ? True : False});
  }
  if (f & PFD_STEREO) attribs.insert(attribs.end(), {GLX_STEREO, True});
  if (request->pixelType != PFD_TYPE_COLORINDEX) {
    // colorBits covers the three channels together: 24 asks for at least 8 bits each, 16 for at
    // least 5. The floor of 1 keeps a channel counted when GLX sorts the matches, which it does
    // not do for a size of 0.
    const int channel = std::max(1, request->colorBits / 3);
    attribs.insert(attribs.end(),
                   {GLX_RED_SIZE, channel, GLX_GREEN_SIZE, channel, GLX_BLUE_SIZE, channel});
  }
  if (request->alphaBits > 0) attribs.insert(attribs.end(), {GLX_ALPHA_SIZE, request->alphaBits});
  // A request that does not waive the depth buffer gets one.
  if (!(f & PFD_DEPTH_DONTCARE)) {
    attribs.insert(attribs.end(), {GLX_DEPTH_SIZE, std::max<int>(1, request->depthBits)});
  }
  if (request->stencilBits > 0) {
    attribs.insert(attribs.end(), {GLX_STENCIL_SIZE, request->stencilBits});
  }
  attribs.push_back(None);

  int count = 0;
  GLXFBConfig* matches = glXChooseFBConfig(d, X().screen, attribs.data(), &count);
  if (matches == nullptr || count == 0) {
    if (matches != nullptr) XFree(matches);
    NoPicture(
        "no picture: the X server offers no OpenGL visual with double buffering and a "
        "depth buffer");
    return 0;
  }
  // GLX orders the matches best first; among them prefer one whose visual has
  // the screen's own depth, so that the window needs no special colormap.
  GLXFBConfig best = matches[0];
  for (int i = 0; i < count; ++i) {
    XVisualInfo* vi = glXGetVisualFromFBConfig(d, matches[i]);
    const bool plain = vi != nullptr && vi->depth == DefaultDepth(d, X().screen);
    if (vi != nullptr) XFree(vi);
    if (plain) {
      best = matches[i];
      break;
    }
  }
  // Frees only the array; the handle in best stays usable.
  XFree(matches);
  // The matches are ordered differently from AllConfigs, so the choice is found again by its id.
  // If it is fourth there, i is 3 and the result is 4.
  const int id = ConfigAttrib(best, GLX_FBCONFIG_ID);
  const std::vector<GLXFBConfig> all = AllConfigs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (ConfigAttrib(all[i], GLX_FBCONFIG_ID) == id) return static_cast<int>(i) + 1;
  }
  return 0;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  Trace("SetPixelFormat");
  DeviceContext* d = LiveDC(dc);
  if (d == nullptr || format <= 0 || !HaveGlx()) return FALSE;
  const std::vector<GLXFBConfig> all = AllConfigs();
  if (static_cast<std::size_t>(format) > all.size()) return FALSE;
  GLXFBConfig config = all[static_cast<std::size_t>(format) - 1];
  XVisualInfo* vi = glXGetVisualFromFBConfig(X().display, config);
  // A configuration without a visual, such as one for pbuffers only, cannot serve a window.
  if (vi == nullptr) return FALSE;
  bool ok = true;
  // An X window keeps the visual it was created with, so another visual means another window. If
  // Recreate refuses, no device context has been changed yet.
  if (vi->visualid != d->window->visualId()) ok = d->window->Recreate(vi->visual, vi->depth);
  XFree(vi);
  if (!ok) return FALSE;
  d->config = config;
  d->format = format;
  // Other contexts of the same window share its format.
  for (auto& other : g_dcs) {
    if (other->window == d->window) {
      other->config = config;
      other->format = format;
    }
  }
  return TRUE;
}

HGLRC wglCreateContext(HDC dc) {
  Trace("wglCreateContext");
  DeviceContext* d = LiveDC(dc);
  if (d == nullptr) return nullptr;
  if (d->config == nullptr) {
    NoPicture("no picture: the window has no OpenGL pixel format");
    return nullptr;
  }
  GLXContext context = nullptr;
  const int error = platform::TrapXErrors(
      [&] { context = glXCreateNewContext(X().display, d->config, GLX_RGBA_TYPE, nullptr, True); });
  // GLX can report a refusal as an X error even though the call returned a context, so both signs
  // are checked and such a context is destroyed.
  if (context == nullptr || error != 0) {
    if (context != nullptr) glXDestroyContext(X().display, context);
    NoPicture("no picture: the X server refused an OpenGL context");
    return nullptr;
  }
  g_contexts.push_back(std::make_unique<GLContextHandle>());
  g_contexts.back()->context = context;
  return g_contexts.back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
  ::Display* display = X().display;
  Trace(dc == nullptr && rc == nullptr ? "wglMakeCurrent(null)" : "wglMakeCurrent");
  if (dc == nullptr && rc == nullptr) {
    if (g_current == nullptr) return TRUE;
    glXMakeCurrent(display, None, nullptr);
    g_current->dc = nullptr;
    g_current = nullptr;
    return TRUE;
  }
  DeviceContext* d = LiveDC(dc);
  GLContextHandle* c = LiveContext(rc);
  // Only two nulls mean a release. A single null matches no live handle and fails here, as does a
  // device context that has not been through SetPixelFormat.
  if (d == nullptr || c == nullptr || d->config == nullptr) return FALSE;
  if (!d->window->gl().MakeCurrent(c->context)) {
    NoPicture("no picture: the OpenGL context cannot draw into the window");
    return FALSE;
  }
  // Must come before c->dc is set: when c is already current, the other order would wipe out the
  // new link.
  if (g_current != nullptr) g_current->dc = nullptr;
  g_current = c;
  c->dc = d;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC rc) {
  Trace("wglDeleteContext");
  GLContextHandle* c = LiveContext(rc);
  if (c == nullptr) return FALSE;
  // GLX puts off destroying a context while it is current, and g_current would point at freed
  // memory after the erase.
  if (c == g_current) wglMakeCurrent(nullptr, nullptr);
  glXDestroyContext(X().display, c->context);
  g_contexts.erase(
      std::find_if(g_contexts.begin(), g_contexts.end(), [c](auto& p) { return p.get() == c; }));
  return TRUE;
}

HGLRC wglGetCurrentContext() { return g_current; }

void platform::RereadDrawableSize(NativeWindow& window) {
  // An adopted context has a null dc and so stops here too.
  if (g_current == nullptr || g_current->dc == nullptr || g_current->dc->window != &window) return;
  ::Display* display = X().display;
  const GLXFBConfig config = g_current->dc->config;
  const GLXContext context = g_current->context;
  // The driver reads the size when the context comes onto the window from
  // another drawable (a rebinding to the same one changes nothing): a
  // one-pixel buffer of the same configuration, where it offers them.
  GLXPbuffer elsewhere = None;
  if (ConfigAttrib(config, GLX_DRAWABLE_TYPE) & GLX_PBUFFER_BIT) {
    const int attribs[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    platform::TrapXErrors([&] { elsewhere = glXCreatePbuffer(display, config, attribs); });
  }
  // Without the detour nothing has been rebound, and the context stays where it was.
  if (elsewhere == None) return;
  Bool made = False;
  const int error = platform::TrapXErrors([&] {
    glXMakeContextCurrent(display, elsewhere, elsewhere, context);
    made = glXMakeCurrent(display, window.gl().drawable(), context);
  });
  // Has a trap of its own, so that an error in the cleanup does not count as a failed binding
  // below.
  platform::TrapXErrors([&] { glXDestroyPbuffer(display, elsewhere); });
  if (!made || error != 0) {
    // The context may now be on the pbuffer or nowhere. With the link dropped, SwapBuffers returns
    // FALSE until a wglMakeCurrent succeeds.
    g_current->dc = nullptr;
    g_current = nullptr;
    NoPicture("no picture: the OpenGL context cannot draw into the window");
  }
}

// Only records a context; no GLX call is made, so the caller does the binding. Null ends the
// adoption, but clears g_current only if it is still the adopted one, since wglMakeCurrent may
// have replaced it meanwhile.
void platform::AdoptCurrentContext(GLXContext context) {
  if (context == nullptr) {
    if (g_current == &g_adopted) g_current = nullptr;
    g_adopted.context = nullptr;
    return;
  }
  if (g_current != nullptr) g_current->dc = nullptr;
  g_adopted.context = context;
  g_adopted.dc = nullptr;
  g_current = &g_adopted;
}

// A non-null result does not prove that the function is supported: GLX may return an entry point
// for a name the driver lacks, so callers must check the extension as well.
PROC wglGetProcAddress(const char* name) {
  if (name == nullptr) return nullptr;
  return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

BOOL SwapBuffers(HDC dc) {
  DeviceContext* d = LiveDC(dc);
  // Compares windows rather than device contexts, so a context made current through one HDC can be
  // shown through another of the same window.
  if (d == nullptr || g_current == nullptr || g_current->dc == nullptr ||
      g_current->dc->window != d->window) {
    return FALSE;
  }
  glXSwapBuffers(X().display, d->window->gl().drawable());
  return TRUE;
}

// The rectangle and the erase flag are ignored, as Invalidate takes neither.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  platform::NativeWindow* w = platform::NativeWindow::FromHandle(window);
  if (w == nullptr) return FALSE;
  w->Invalidate();
  return TRUE;
}

// Counts on the monotonic clock, so setting the time of day does not disturb it: 5 s and 250000000
// ns give 5250. It wraps after about 49.7 days; unsigned differences stay right across one wrap.
DWORD GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);  // wraps like a 32-bit millisecond counter
}
