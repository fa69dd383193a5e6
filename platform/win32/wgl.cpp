// Device contexts, pixel formats chosen by the program's own rule, WGL
// contexts, the buffer swap and GL functions looked up by name.
#include <windows.h>
// After <windows.h>, which it needs.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/win32.h"

namespace win32 {

Handle GetWindowDC(Handle window) { return GetDC(static_cast<HWND>(window)); }

bool ReleaseWindowDC(Handle window, Handle dc) {
  return ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(dc)) != 0;
}

int ChooseFormat(Handle dcHandle, std::uint32_t flags, int colorBits, int depthBits) {
  auto* dc = static_cast<HDC>(dcHandle);
  PIXELFORMATDESCRIPTOR pfd{};
  const int count = DescribePixelFormat(dc, 1, sizeof pfd, nullptr);
  const DWORD needed = flags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
  int best = 0;
  long bestScore = -1;
  for (int i = 1; i <= count; ++i) {
    if (DescribePixelFormat(dc, i, sizeof pfd, &pfd) == 0) continue;
    if ((pfd.dwFlags & needed) != needed || pfd.iPixelType != PFD_TYPE_RGBA) continue;
    if (pfd.iLayerType != PFD_MAIN_PLANE) continue;
    // A depth buffer always: the program's depth mode needs one, asked or not.
    if (pfd.cDepthBits == 0 || pfd.cDepthBits < depthBits) continue;
    if (pfd.cColorBits < colorBits) continue;
    // Best: the driver's own (not the generic software one), true colour,
    // a 24-bit depth buffer, and nothing unasked for; the earliest on ties.
    long score = 0;
    if (!(pfd.dwFlags & PFD_GENERIC_FORMAT) || (pfd.dwFlags & PFD_GENERIC_ACCELERATED))
      score += 1000;
    if (pfd.cColorBits >= 24) score += 100;
    if (pfd.cDepthBits == 24)
      score += 20;
    else if (pfd.cDepthBits > 24)
      score += 10;
    score -= pfd.cStencilBits + pfd.cAccumBits + pfd.cAuxBuffers;
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

bool SetFormat(Handle dc, int format, const void* descriptor) {
  PIXELFORMATDESCRIPTOR pfd{};
  static_assert(sizeof pfd == 40, "the descriptor is 40 bytes");
  if (descriptor != nullptr) {
    std::memcpy(&pfd, descriptor, sizeof pfd);
  } else {
    DescribePixelFormat(static_cast<HDC>(dc), format, sizeof pfd, &pfd);
  }
  return ::SetPixelFormat(static_cast<HDC>(dc), format, &pfd) != FALSE;
}

void TraceFrame(int width, int height) {
  static unsigned long frames = 0;
  if (++frames % 20 != 1 || width <= 0 || height <= 0) return;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  std::uint32_t sum = 0;
  for (std::uint32_t& pixel : pixels) {
    pixel &= 0x00FFFFFFu;  // RGB, as the bytes lie on a little-endian machine
    sum = sum * 31u + pixel;
  }
  std::sort(pixels.begin(), pixels.end());
  const auto colours = std::unique(pixels.begin(), pixels.end()) - pixels.begin();
  std::fprintf(stderr, "frame %lu %dx%d colours %ld sum %08x\n", frames, width, height,
               static_cast<long>(colours), static_cast<unsigned>(sum));
  std::fflush(stderr);
}

bool SwapBuffers(Handle dc) { return ::SwapBuffers(static_cast<HDC>(dc)) != FALSE; }

Handle CreateGlContext(Handle dc) { return wglCreateContext(static_cast<HDC>(dc)); }

bool MakeGlCurrent(Handle dc, Handle context) {
  return wglMakeCurrent(static_cast<HDC>(dc), static_cast<HGLRC>(context)) != FALSE;
}

bool DeleteGlContext(Handle context) {
  return wglDeleteContext(static_cast<HGLRC>(context)) != FALSE;
}

void* GlProcAddress(const char* name) {
  PROC proc = wglGetProcAddress(name);
  const auto value = reinterpret_cast<std::intptr_t>(proc);
  // Some drivers answer small numbers instead of null for names they lack.
  if (value >= -1 && value <= 3) {
    // OpenGL 1.1's own functions come from the library itself.
    HMODULE library = GetModuleHandleW(L"opengl32.dll");
    proc = library != nullptr ? GetProcAddress(library, name) : nullptr;
  }
  return reinterpret_cast<void*>(proc);
}

}  // namespace win32
