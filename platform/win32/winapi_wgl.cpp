// Device contexts, pixel formats and rendering contexts on WGL: the
// platform's calls of the same names, passed on to Windows through win32.h.
//
// The pixel format is chosen by the backend's own rule over the formats
// Windows describes, not by ChoosePixelFormat, which on some systems answers
// the program's request (no depth size named) with a format without a depth
// buffer.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/trace.h"
#include "platform/win32/win32.h"
#include "platform/win32/window.h"
#include "platform/winapi.h"

// Keeps a record for each device context and rendering context it hands out, and gives the program
// the record's address as its HDC or HGLRC. Calls that take such a handle look it up among the
// live records first, so an unknown one gets a failure answer and is not passed on to Windows. The
// usual order is GetDC, ChoosePixelFormat, SetPixelFormat, wglCreateContext, wglMakeCurrent, then
// SwapBuffers for each frame. The record lists, the current context and the trace sink are shared
// by the functions below.
struct DeviceContext {
  platform::Win32Window* window = nullptr;
  win32::Handle dc = nullptr;
};

struct GLContextHandle {
  win32::Handle context = nullptr;
};

namespace {

// Held by pointer because the records' addresses are the program's handles: they must stay put
// when the vector grows or loses an element.
std::vector<std::unique_ptr<DeviceContext>> g_dcs;
std::vector<std::unique_ptr<GLContextHandle>> g_contexts;
// Points into g_contexts without owning, so it must be cleared before its record is erased.
GLContextHandle* g_current = nullptr;
std::function<void(const char*)> g_trace;
bool g_saidNoPicture = false;

void Trace(const char* call) {
  if (g_trace) g_trace(call);
}

// Says once why there is no picture; the window, timers and status bar go on.
void NoPicture(const std::string& why) {
  // Later reasons are dropped too, even when they differ from the first.
  if (g_saidNoPicture) return;
  g_saidNoPicture = true;
  win32::WriteError(platform::ProgramName() + ": no picture: " + why);
}

// Compares addresses only and never reads through `dc`, so a released handle may be passed in.
DeviceContext* LiveDC(HDC dc) {
  for (auto& d : g_dcs) {
    if (d.get() == dc) return d.get();
  }
  return nullptr;
}

GLContextHandle* LiveContext(HGLRC rc) {
  for (auto& c : g_contexts) {
    if (c.get() == rc) return c.get();
  }
  return nullptr;
}

}  // namespace

void platform::SetCallTrace(std::function<void(const char*)> sink) { g_trace = std::move(sink); }
// Windows reports no protocol errors of the kind the X11 backend counts.
unsigned long platform::UntrappedXErrors() { return 0; }
void platform::SetStrictXErrors(bool) {}

HDC GetDC(HWND window) {
  Trace("GetDC");
  platform::Win32Window* w = platform::Win32Window::FromHandle(window);
  if (w == nullptr) return nullptr;
  win32::Handle dc = win32::GetWindowDC(w->system());
  if (dc == nullptr) return nullptr;
  g_dcs.push_back(std::make_unique<DeviceContext>());
  g_dcs.back()->window = w;
  g_dcs.back()->dc = dc;
  return g_dcs.back().get();
}

int ReleaseDC(HWND window, HDC dc) {
  Trace("ReleaseDC");
  DeviceContext* d = LiveDC(dc);
  // FromHandle gives null for a window that is gone, and a record's window is never null, so this
  // also keeps d->window from being used after its window.
  if (d == nullptr || d->window != platform::Win32Window::FromHandle(window)) return 0;
  const bool released = win32::ReleaseWindowDC(d->window->system(), d->dc);
  // The record goes even when Windows refused the release; `d` dangles from here on.
  g_dcs.erase(std::find_if(g_dcs.begin(), g_dcs.end(), [d](auto& p) { return p.get() == d; }));
  return released ? 1 : 0;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
  Trace("ChoosePixelFormat");
  DeviceContext* d = LiveDC(dc);
  if (d == nullptr || request == nullptr) return 0;
  const int format =
      win32::ChooseFormat(d->dc, request->flags, request->colorBits, request->depthBits);
  // Only a failed search is reported; a bad handle or a null request has already returned 0
  // silently.
  if (format == 0) {
    NoPicture("the system offers no OpenGL pixel format with double buffering and a depth buffer");
  }
  return format;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request) {
  Trace("SetPixelFormat");
  DeviceContext* d = LiveDC(dc);
  // Also turns away the 0 that ChoosePixelFormat answers on failure.
  if (d == nullptr || format <= 0) return FALSE;
  return win32::SetFormat(d->dc, format, request) ? TRUE : FALSE;
}

HGLRC wglCreateContext(HDC dc) {
  Trace("wglCreateContext");
  DeviceContext* d = LiveDC(dc);
  if (d == nullptr) return nullptr;
  win32::Handle context = win32::CreateGlContext(d->dc);
  if (context == nullptr) {
    NoPicture("the system refused an OpenGL context");
    return nullptr;
  }
  g_contexts.push_back(std::make_unique<GLContextHandle>());
  g_contexts.back()->context = context;
  return g_contexts.back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
  Trace(dc == nullptr && rc == nullptr ? "wglMakeCurrent(null)" : "wglMakeCurrent");
  // Only both null unbinds. With one of them null the lookups below fail and the current context
  // stays as it was.
  if (dc == nullptr && rc == nullptr) {
    win32::MakeGlCurrent(nullptr, nullptr);
    g_current = nullptr;
    return TRUE;
  }
  DeviceContext* d = LiveDC(dc);
  GLContextHandle* c = LiveContext(rc);
  if (d == nullptr || c == nullptr) return FALSE;
  if (!win32::MakeGlCurrent(d->dc, c->context)) {
    NoPicture("the OpenGL context cannot draw into the window");
    return FALSE;
  }
  // Set only once Windows has accepted the pair, so a refused call leaves the earlier record in
  // place.
  g_current = c;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC rc) {
  Trace("wglDeleteContext");
  GLContextHandle* c = LiveContext(rc);
  if (c == nullptr) return FALSE;
  // Unbinds first, or g_current would point at the record erased below; a trace therefore shows
  // wglMakeCurrent(null) after wglDeleteContext.
  if (c == g_current) wglMakeCurrent(nullptr, nullptr);
  win32::DeleteGlContext(c->context);
  g_contexts.erase(
      std::find_if(g_contexts.begin(), g_contexts.end(), [c](auto& p) { return p.get() == c; }));
  return TRUE;
}

HGLRC wglGetCurrentContext() { return g_current; }

BOOL SwapBuffers(HDC dc) {
  DeviceContext* d = LiveDC(dc);
  if (d == nullptr) return FALSE;
  return win32::SwapBuffers(d->dc) ? TRUE : FALSE;
}

// The rectangle and the erase flag are ignored: the whole client area is marked for repainting.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  platform::Win32Window* w = platform::Win32Window::FromHandle(window);
  if (w == nullptr) return FALSE;
  win32::Invalidate(w->system());
  return TRUE;
}

DWORD GetTickCount() { return win32::TickCount(); }

PROC wglGetProcAddress(const char* name) {
  if (name == nullptr) return nullptr;
  return reinterpret_cast<PROC>(win32::GlProcAddress(name));
}
