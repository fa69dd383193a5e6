// Preloaded into the saver by huge_host.sh: each time a context is made
// current on a drawable, and after each buffer swap (when the driver reads
// the drawable's size again), asks the server for the drawable's size, and
// when it is larger than GL's largest viewport appends "WIDTHxHEIGHT" to
// the file E2E_GL_OVERSIZE names: GL was given a drawable larger than it
// draws. The calls themselves go on unchanged.
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Check(Display* display, GLXDrawable drawable) {
  const char* path = std::getenv("E2E_GL_OVERSIZE");
  if (path == nullptr || drawable == None || glXGetCurrentContext() == nullptr) return;
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  // A drawable that is gone has no size to check.
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Status got =
      XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (got == 0 || dims[0] <= 0) return;
  if (width <= static_cast<unsigned>(dims[0]) && height <= static_cast<unsigned>(dims[1])) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%ux%u\n", width, height);
    std::fclose(file);
  }
}

}  // namespace

extern "C" Bool glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context) {
  using Real = Bool (*)(Display*, GLXDrawable, GLXContext);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glXMakeCurrent"));
  const Bool made = real(display, drawable, context);
  if (made) Check(display, drawable);
  return made;
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Real = void (*)(Display*, GLXDrawable);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  real(display, drawable);
  Check(display, drawable);
}
