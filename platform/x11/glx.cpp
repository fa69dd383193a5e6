// OpenGL on GLX: the X11 windows' binding (FormWindow's Gl functions, the GL
// part of backend.h; winapi.cpp keeps the handles over it) and the choice of
// configurations for every window GL draws into (glx.h).
//
// A pixel format index is a 1-based position in the screen's list of GLX
// frame-buffer configurations. Setting it gives the window that
// configuration's visual (an OwnWindow is recreated if needed; an
// AdoptedWindow takes only its own visual's), after which a GLX context of
// the same configuration can draw into it.
#include <GL/glx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/x11/connection.h"
#include "platform/x11/glx.h"
#include "platform/x11/own_window.h"

namespace platform {
namespace {

// Why there is no picture, unless the reason is that the server has gone:
// the round trip then ends the program with that news instead.
std::string Why(const char* why) {
  XSync(Server().display, False);
  return why;
}

bool HaveGlx(std::string& why) {
  int errorBase = 0, eventBase = 0;
  if (glXQueryExtension(Server().display, &errorBase, &eventBase)) return true;
  why = Why("the X server does not offer OpenGL (no GLX extension)");
  return false;
}

std::vector<GLXFBConfig> AllConfigs() {
  int count = 0;
  GLXFBConfig* list = glXGetFBConfigs(Server().display, Server().screen, &count);
  std::vector<GLXFBConfig> configs(list, list + std::max(count, 0));
  if (list != nullptr) XFree(list);
  return configs;
}

}  // namespace

int FormatIndex(GLXFBConfig config) {
  const int id = ConfigAttrib(config, GLX_FBCONFIG_ID);
  const std::vector<GLXFBConfig> all = AllConfigs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (ConfigAttrib(all[i], GLX_FBCONFIG_ID) == id) return static_cast<int>(i) + 1;
  }
  return 0;
}

int ConfigAttrib(GLXFBConfig config, int attribute) {
  int value = 0;
  glXGetFBConfigAttrib(Server().display, config, attribute, &value);
  return value;
}

GLXFBConfig PreferScreenDepth(GLXFBConfig* matches, int count) {
  ::Display* d = Server().display;
  for (int i = 0; i < count; ++i) {
    XVisualInfo* vi = glXGetVisualFromFBConfig(d, matches[i]);
    const bool plain = vi != nullptr && vi->depth == DefaultDepth(d, Server().screen);
    if (vi != nullptr) XFree(vi);
    if (plain) return matches[i];
  }
  return matches[0];
}

GLXFBConfig ConfigForVisual(VisualID visual) {
  ::Display* d = Server().display;
  int count = 0;
  GLXFBConfig* all = glXGetFBConfigs(d, Server().screen, &count);
  GLXFBConfig best = nullptr;
  int bestScore = -1;
  for (int i = 0; i < count; ++i) {
    GLXFBConfig c = all[i];
    if (static_cast<VisualID>(ConfigAttrib(c, GLX_VISUAL_ID)) != visual) continue;
    if (!(ConfigAttrib(c, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)) continue;
    if (!(ConfigAttrib(c, GLX_RENDER_TYPE) & GLX_RGBA_BIT)) continue;
    if (ConfigAttrib(c, GLX_STEREO)) continue;
    // Double buffering keeps half-drawn frames off the screen; the depth
    // buffer only costs memory, since the saver never tests depth.
    const int score = (ConfigAttrib(c, GLX_DOUBLEBUFFER) ? 4 : 0) +
                      (ConfigAttrib(c, GLX_DEPTH_SIZE) == 0 ? 2 : 0) +
                      (ConfigAttrib(c, GLX_STENCIL_SIZE) == 0 ? 1 : 0);
    if (score > bestScore) {
      best = c;
      bestScore = score;
    }
  }
  if (all != nullptr) XFree(all);
  return best;
}

bool X11Window::GlGetDc(void*& dc) {
  // The window is its own device context.
  dc = nullptr;
  return true;
}

bool X11Window::GlReleaseDc(void*) { return true; }

int X11Window::GlChooseFormat(void*, const PIXELFORMATDESCRIPTOR& request, std::string& why) {
  if (!HaveGlx(why)) return 0;
  return ChooseFormat(request, why);
}

int OwnWindow::ChooseFormat(const PIXELFORMATDESCRIPTOR& request, std::string& why) {
  ::Display* d = Server().display;
  const DWORD f = request.flags;
  std::vector<int> attribs = {GLX_X_RENDERABLE, True, GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR};
  attribs.insert(attribs.end(),
                 {GLX_RENDER_TYPE,
                  request.pixelType == PFD_TYPE_COLORINDEX ? GLX_COLOR_INDEX_BIT : GLX_RGBA_BIT});
  if (f & PFD_DRAW_TO_WINDOW) attribs.insert(attribs.end(), {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT});
  if (!(f & PFD_DOUBLEBUFFER_DONTCARE)) {
    attribs.insert(attribs.end(), {GLX_DOUBLEBUFFER, (f & PFD_DOUBLEBUFFER) ? True : False});
  }
  if (f & PFD_STEREO) attribs.insert(attribs.end(), {GLX_STEREO, True});
  if (request.pixelType != PFD_TYPE_COLORINDEX) {
    const int channel = std::max(1, request.colorBits / 3);
    attribs.insert(attribs.end(),
                   {GLX_RED_SIZE, channel, GLX_GREEN_SIZE, channel, GLX_BLUE_SIZE, channel});
  }
  if (request.alphaBits > 0) attribs.insert(attribs.end(), {GLX_ALPHA_SIZE, request.alphaBits});
  // A request that does not waive the depth buffer gets one.
  if (!(f & PFD_DEPTH_DONTCARE)) {
    attribs.insert(attribs.end(), {GLX_DEPTH_SIZE, std::max<int>(1, request.depthBits)});
  }
  if (request.stencilBits > 0) {
    attribs.insert(attribs.end(), {GLX_STENCIL_SIZE, request.stencilBits});
  }
  attribs.push_back(None);

  int count = 0;
  GLXFBConfig* matches = glXChooseFBConfig(d, Server().screen, attribs.data(), &count);
  if (matches == nullptr || count == 0) {
    if (matches != nullptr) XFree(matches);
    why =
        Why((f & PFD_DEPTH_DONTCARE)
                ? "the X server offers no double-buffered OpenGL visual"
                : "the X server offers no OpenGL visual with double buffering and a depth buffer");
    FailGl(why);
    return 0;
  }
  const GLXFBConfig best = PreferScreenDepth(matches, count);
  XFree(matches);
  return FormatIndex(best);
}

bool X11Window::GlSetFormat(void*, int format, const PIXELFORMATDESCRIPTOR*, std::string& why) {
  if (!HaveGlx(why)) return false;
  const std::vector<GLXFBConfig> all = AllConfigs();
  if (static_cast<std::size_t>(format) > all.size()) return false;
  GLXFBConfig config = all[static_cast<std::size_t>(format) - 1];
  if (!TakeFormat(format, config)) return false;
  config_ = config;
  doubleBuffered_ = ConfigAttrib(config, GLX_DOUBLEBUFFER) != 0;
  return true;
}

bool OwnWindow::TakeFormat(int, GLXFBConfig config) {
  XVisualInfo* vi = glXGetVisualFromFBConfig(Server().display, config);
  if (vi == nullptr) {
    if (Saver()) FailGl(Why("the OpenGL configuration has no X visual"));
    return false;
  }
  bool ok = true;
  if (vi->visualid != visualId_) ok = Recreate(vi->visual, vi->depth);
  XFree(vi);
  return ok;
}

void* X11Window::GlCreateContext(void*, std::string& why) {
  if (config_ == nullptr) {
    why = Why("the window has no OpenGL pixel format");
    return nullptr;
  }
  ::Display* d = Server().display;
  GLXContext context = nullptr;
  const int error =
      TrapXErrors([&] { context = glXCreateNewContext(d, config_, GLX_RGBA_TYPE, nullptr, True); });
  if (context == nullptr || error != 0) {
    if (context != nullptr) glXDestroyContext(d, context);
    why = Why("the X server refused an OpenGL context");
    FailGl(why);
    return nullptr;
  }
  return context;
}

bool X11Window::GlMakeCurrent(void*, void* context, std::string& why) {
  if (config_ == nullptr) return false;
  if (gl_.MakeCurrent(static_cast<GLXContext>(context))) {
    RefuseUnlessDrawable();
    return true;
  }
  if (Saver()) {
    // The window went away in the meantime: nothing to draw for, and the
    // form closes.
    if (GoneNow()) return false;
    FailGl(Why(("the OpenGL context cannot draw into window " + IdText(window_)).c_str()));
  }
  why = Why("the OpenGL context cannot draw into the window");
  return false;
}

bool X11Window::GlSwap(void*) {
  // A frame finished as the saver stops is not worth the copy to the
  // screen, which at the largest sizes takes the X server seconds.
  if (SaverStopping()) return true;
  if (!doubleBuffered_) {
    glFlush();
    return true;
  }
  glXSwapBuffers(Server().display, gl_.drawable());
  return true;
}

void X11Window::RereadDrawableSize() {
  const auto context = static_cast<GLXContext>(CurrentGlContext());
  if (context == nullptr) return;
  ::Display* display = Server().display;
  // The driver reads the size when the context comes onto the window from
  // another drawable (a rebinding to the same one changes nothing): a
  // one-pixel buffer of the same configuration, where it offers them.
  GLXPbuffer elsewhere = None;
  if (ConfigAttrib(config_, GLX_DRAWABLE_TYPE) & GLX_PBUFFER_BIT) {
    const int attribs[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    TrapXErrors([&] { elsewhere = glXCreatePbuffer(display, config_, attribs); });
  }
  if (elsewhere == None) return;
  Bool made = False;
  const int error = TrapXErrors([&] {
    glXMakeContextCurrent(display, elsewhere, elsewhere, context);
    made = glXMakeCurrent(display, gl_.drawable(), context);
  });
  TrapXErrors([&] { glXDestroyPbuffer(display, elsewhere); });
  if (made && error == 0) return;
  // The saver's window destroyed meanwhile is no failure: the form closes.
  GlContextLost(Saver() && GoneNow() ? std::string()
                                     : Why("the OpenGL context cannot draw into the window"));
}

void X11GlReleaseCurrent() { glXMakeCurrent(Server().display, None, nullptr); }

void X11GlDeleteContext(void* context) {
  glXDestroyContext(Server().display, static_cast<GLXContext>(context));
}

PROC X11GlProcAddress(const char* name) {
  return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

}  // namespace platform
