// Window-system services the program draws through: device contexts, pixel
// formats, OpenGL rendering contexts, buffer swaps, repaint requests and the
// tick count. The handles are opaque; winapi.cpp keeps them, over the
// backend's OpenGL binding (GLX on X11, WGL on Windows).
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

struct NativeWindowHandle;
struct DeviceContext;
struct GLContextHandle;
using HWND = NativeWindowHandle*;
using HDC = DeviceContext*;
using HGLRC = GLContextHandle*;

struct RECT {
  long left, top, right, bottom;
};

// Request for a pixel format. A zero field asks for nothing in particular;
// the chooser then prefers the deepest colour and depth buffers available.
struct PIXELFORMATDESCRIPTOR {
  WORD size;  // bytes in this record (40)
  WORD version;
  DWORD flags;     // PFD_* bits
  BYTE pixelType;  // PFD_TYPE_RGBA or PFD_TYPE_COLORINDEX
  BYTE colorBits;
  BYTE redBits, redShift, greenBits, greenShift, blueBits, blueShift;
  BYTE alphaBits, alphaShift;
  BYTE accumBits, accumRedBits, accumGreenBits, accumBlueBits, accumAlphaBits;
  BYTE depthBits;
  BYTE stencilBits;
  BYTE auxBuffers;
  BYTE layerType;
  BYTE reserved;
  DWORD layerMask;
  DWORD visibleMask;
  DWORD damageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "pixel format record is 40 bytes");

constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_STEREO = 0x00000002;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_DRAW_TO_BITMAP = 0x00000008;
constexpr DWORD PFD_SUPPORT_GDI = 0x00000010;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr DWORD PFD_GENERIC_FORMAT = 0x00000040;
constexpr DWORD PFD_GENERIC_ACCELERATED = 0x00001000;
constexpr DWORD PFD_DEPTH_DONTCARE = 0x20000000;
constexpr DWORD PFD_DOUBLEBUFFER_DONTCARE = 0x40000000;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_TYPE_COLORINDEX = 1;
constexpr BYTE PFD_MAIN_PLANE = 0;

// The window's device context, valid until ReleaseDC. Null for a null or
// unknown window.
HDC GetDC(HWND window);
// Returns 1 when the context was released, 0 when it was not one of ours.
int ReleaseDC(HWND window, HDC dc);

// 1-based index of the format that best meets the request, 0 when the window
// system has none that can draw OpenGL into a window.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);
// Gives the window the format. (X fixes a window's visual when the window is
// created, so there a window whose visual differs is recreated with the
// format's visual, invisibly: the window is not yet shown when this is
// called.)
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request);

// Shows the back buffer of the context's window.
BOOL SwapBuffers(HDC dc);
// Asks for a paint event; several requests before it is delivered give one.
// Only whole-window invalidation is supported: `rect` is ignored.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Milliseconds from an arbitrary fixed origin, wrapping at 2^32 (monotonic).
DWORD GetTickCount();

HGLRC wglCreateContext(HDC dc);
// Makes `rc` current on the calling thread for the window of `dc`; both
// null releases the current context.
BOOL wglMakeCurrent(HDC dc, HGLRC rc);
BOOL wglDeleteContext(HGLRC rc);
HGLRC wglGetCurrentContext();
// The address of an OpenGL extension function by name, or null when the
// driver has none by that name. A driver may hand out an address for any name:
// whether the current context supports the function is told by its
// extension string, and only then may it be called.
using PROC = void (*)();
PROC wglGetProcAddress(const char* name);
