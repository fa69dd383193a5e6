// Preloaded into an OpenGL program by tools/saver_benchmark.sh: counts the
// frames it shows (glXSwapBuffers and eglSwapBuffers calls: XScreenSaver's
// hacks draw through EGL) and keeps the count, as decimal text, in the file
// SWAP_COUNTER_FILE names, rewritten after every swap so that it can be read
// while the program runs.
#include <EGL/egl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Counted() {
  static const int file = [] {
    const char* path = std::getenv("SWAP_COUNTER_FILE");
    return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }();
  static unsigned long long swaps = 0;
  ++swaps;
  if (file >= 0) {
    // Fixed width, so that a shorter count never leaves digits behind.
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%20llu\n", swaps);
    if (n > 0 && pwrite(file, text, static_cast<size_t>(n), 0) < 0) return;
  }
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Swap = void (*)(Display*, GLXDrawable);
  static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  next(display, drawable);
  Counted();
}

extern "C" EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
  using Swap = EGLBoolean (*)(EGLDisplay, EGLSurface);
  static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
  const EGLBoolean shown = next(display, surface);
  Counted();
  return shown;
}
