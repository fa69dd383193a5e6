// Preloaded into the program by window.sh: saves the first frame the program
// shows, its back buffer as it is swapped in, to the PPM file that
// E2E_FIRST_FRAME names (written whole under another name, then renamed),
// and lets that swap and every later one go on unchanged.
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Save(Display* display, GLXDrawable drawable, const char* path) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth)) return;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  GLint readBuffer = GL_BACK, alignment = 4;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGB,
               GL_UNSIGNED_BYTE, rgb.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glReadBuffer(static_cast<GLenum>(readBuffer));
  const std::string partial = std::string(path) + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return;
  std::fprintf(file, "P6\n%u %u\n255\n", width, height);
  // GL's rows run bottom up.
  for (unsigned row = height; row-- > 0;) {
    std::fwrite(rgb.data() + static_cast<std::size_t>(row) * width * 3, 1, width * 3, file);
  }
  if (std::fclose(file) == 0) std::rename(partial.c_str(), path);
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Swap = void (*)(Display*, GLXDrawable);
  static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  static bool saved = false;
  if (!saved) {
    saved = true;
    if (const char* path = std::getenv("E2E_FIRST_FRAME")) Save(display, drawable, path);
  }
  next(display, drawable);
}
