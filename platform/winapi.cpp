// The calls of winapi.h, written once over the backend: the tables of live
// device and rendering contexts behind the handles, the call trace, and what
// is said when OpenGL fails (once: "no picture: <why>"). The backend's
// windows supply the native calls (FormWindow's OpenGL binding), the backend
// the rest (backend.h).
#include "platform/winapi.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/report.h"
#include "platform/system.h"
#include "platform/trace.h"
#include "platform/window.h"

// One entry per successful GetDC. Its address is the HDC the caller holds, so the entry must stay
// in place until ReleaseDC.
struct DeviceContext {
  platform::FormWindow* window = nullptr;
  void* native = nullptr;  // the backend's own
};

// The entry behind an HGLRC, kept from wglCreateContext to wglDeleteContext whether or not it is
// current.
struct GLContextHandle {
  void* native = nullptr;
  DeviceContext* dc = nullptr;  // where it is current, if anywhere
};

namespace {

using platform::FormWindow;

// Held by pointer, so that the addresses given out as handles stay the same when a table grows or
// another entry is erased.
std::vector<std::unique_ptr<DeviceContext>> g_dcs;
std::vector<std::unique_ptr<GLContextHandle>> g_contexts;
// Points into g_contexts, or is null. It can be set while its dc is null, after ReleaseDC took the
// device context away, so readers test both.
GLContextHandle* g_current = nullptr;
std::function<void(const char*)> g_trace;

void Trace(const char* call) {
  if (g_trace) g_trace(call);
}

// A window without a picture keeps its timers, input and status bar, and
// says once why it has none (`why` empty: nothing to say).
void NoPicture(const std::string& why) {
  if (!why.empty()) platform::NoteOnce("no-picture", "no picture: " + why);
}

// Compares addresses and never dereferences the argument, so a null, released or foreign handle
// yields null.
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

void* FormWindow::CurrentGlContext() const {
  if (g_current == nullptr || g_current->dc == nullptr || g_current->dc->window != this) {
    return nullptr;
  }
  return g_current->native;
}

// Changes the records only: the entry stays in g_contexts, and its native context lives until
// wglDeleteContext. When the current context belongs to another window, nothing happens and `why`
// goes unsaid.
void FormWindow::GlContextLost(const std::string& why) {
  if (g_current == nullptr || g_current->dc == nullptr || g_current->dc->window != this) return;
  g_current->dc = nullptr;
  g_current = nullptr;
  NoPicture(why);
}

// Two calls for one window give two separate handles, each to be released on its own.
HDC GetDC(HWND window) {
  Trace("GetDC");
  FormWindow* w = FormWindow::FromHandle(window);
  void* native = nullptr;
  if (w == nullptr || !w->GlGetDc(native)) return nullptr;
  g_dcs.push_back(std::make_unique<DeviceContext>());
  g_dcs.back()->window = w;
  g_dcs.back()->native = native;
  return g_dcs.back().get();
}

int ReleaseDC(HWND window, HDC dc) {
  Trace("ReleaseDC");
  DeviceContext* d = LiveDC(dc);
  if (d == nullptr || d->window != FormWindow::FromHandle(window)) return 0;
  // Contexts that point at this entry let go before it is freed, or their dc would dangle.
  // g_current itself is left set, so wglGetCurrentContext still returns it while SwapBuffers
  // refuses.
  for (auto& c : g_contexts) {
    if (c->dc == d) c->dc = nullptr;
  }
  const bool released = d->window->GlReleaseDc(d->native);
  g_dcs.erase(std::find_if(g_dcs.begin(), g_dcs.end(), [d](auto& p) { return p.get() == d; }));
  return released ? 1 : 0;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
  Trace("ChoosePixelFormat");
  DeviceContext* d = LiveDC(dc);
  if (d == nullptr || request == nullptr) return 0;
  std::string why;
  const int format = d->window->GlChooseFormat(d->native, *request, why);
  if (format == 0) NoPicture(why);
  return format;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request) {
  Trace("SetPixelFormat");
  DeviceContext* d = LiveDC(dc);
  // Formats count from 1, so the 0 of a failed ChoosePixelFormat is refused here without a second
  // report.
  if (d == nullptr || format <= 0) return FALSE;
  std::string why;
  if (d->window->GlSetFormat(d->native, format, request, why)) return TRUE;
  NoPicture(why);
  return FALSE;
}

HGLRC wglCreateContext(HDC dc) {
  Trace("wglCreateContext");
  DeviceContext* d = LiveDC(dc);
  if (d == nullptr) return nullptr;
  std::string why;
  void* context = d->window->GlCreateContext(d->native, why);
  if (context == nullptr) {
    NoPicture(why);
    return nullptr;
  }
  g_contexts.push_back(std::make_unique<GLContextHandle>());
  g_contexts.back()->native = context;
  return g_contexts.back().get();
}

// Two nulls release whatever is current, and succeed when nothing is. A single null matches no
// table entry and returns FALSE.
BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
  Trace(dc == nullptr && rc == nullptr ? "wglMakeCurrent(null)" : "wglMakeCurrent");
  if (dc == nullptr && rc == nullptr) {
    if (g_current == nullptr) return TRUE;
    platform::ChosenBackend().glReleaseCurrent();
    g_current->dc = nullptr;
    g_current = nullptr;
    return TRUE;
  }
  DeviceContext* d = LiveDC(dc);
  GLContextHandle* c = LiveContext(rc);
  if (d == nullptr || c == nullptr) return FALSE;
  std::string why;
  // The records change only after the native call succeeds; on failure the previous context stays
  // recorded as current.
  if (!d->window->GlMakeCurrent(d->native, c->native, why)) {
    NoPicture(why);
    return FALSE;
  }
  // The old entry is cleared before the new one is set. When `c` is already current, the reverse
  // order would wipe the dc just stored.
  if (g_current != nullptr) g_current->dc = nullptr;
  g_current = c;
  c->dc = d;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC rc) {
  Trace("wglDeleteContext");
  GLContextHandle* c = LiveContext(rc);
  if (c == nullptr) return FALSE;
  // Released first, so that g_current never points at an erased entry. The trace then shows
  // wglMakeCurrent(null) after wglDeleteContext.
  if (c == g_current) wglMakeCurrent(nullptr, nullptr);
  platform::ChosenBackend().glDeleteContext(c->native);
  g_contexts.erase(
      std::find_if(g_contexts.begin(), g_contexts.end(), [c](auto& p) { return p.get() == c; }));
  return TRUE;
}

HGLRC wglGetCurrentContext() { return g_current; }

PROC wglGetProcAddress(const char* name) {
  if (name == nullptr) return nullptr;
  return platform::ChosenBackend().glProcAddress(name);
}

BOOL SwapBuffers(HDC dc) {
  // Windows are compared, not device contexts, so a second HDC of the same window may swap too.
  DeviceContext* d = LiveDC(dc);
  // What is swapped is what the current context drew into the window.
  if (d == nullptr || g_current == nullptr || g_current->dc == nullptr ||
      g_current->dc->window != d->window) {
    return FALSE;
  }
  return d->window->GlSwap(d->native) ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  FormWindow* w = FormWindow::FromHandle(window);
  if (w == nullptr) return FALSE;
  w->Invalidate();
  return TRUE;
}

DWORD GetTickCount() { return platform::TickCount(); }
