// Preloaded by destroyed_in_gl.sh: a GL call that never returns, standing for
// the single long calls of the driver at the largest drawables (allocating
// and clearing a gigabyte of buffers as a context is first made current on
// a window of that size, or at its first swap).
//
// E2E_GL_STUCK names the call, glXMakeCurrent or glXSwapBuffers. Its first
// call on a window writes the top-level window that holds that window
// (the root's child above it), as 0x... on a line, into the file
// E2E_GL_STUCK_MARK names, and then waits forever instead of going on: from
// then on the calling thread is inside that call for as long as the process
// lives. Every other call goes through unchanged.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Window TopLevel(Display* display, Window window) {
  for (;;) {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return window;
    if (children != nullptr) XFree(children);
    if (parent == None || parent == root) return window;
    window = parent;
  }
}

void MaybeStick(const char* call, Display* display, GLXDrawable drawable) {
  static bool stuck = false;
  const char* which = std::getenv("E2E_GL_STUCK");
  const char* mark = std::getenv("E2E_GL_STUCK_MARK");
  if (stuck || drawable == None || which == nullptr || mark == nullptr ||
      std::strcmp(which, call) != 0) {
    return;
  }
  stuck = true;
  char line[32];
  std::snprintf(line, sizeof line, "0x%lx\n", TopLevel(display, drawable));
  // Written whole under another name first, so that the test never reads
  // half a line.
  const std::string partial = std::string(mark) + ".partial";
  if (std::FILE* file = std::fopen(partial.c_str(), "w")) {
    std::fputs(line, file);
    std::fclose(file);
    std::rename(partial.c_str(), mark);
  }
  for (;;) pause();
}

}  // namespace

extern "C" Bool glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context) {
  using Real = Bool (*)(Display*, GLXDrawable, GLXContext);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glXMakeCurrent"));
  MaybeStick("glXMakeCurrent", display, drawable);
  return real(display, drawable, context);
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Real = void (*)(Display*, GLXDrawable);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  MaybeStick("glXSwapBuffers", display, drawable);
  real(display, drawable);
}
