// Win32Window: the window procedure's events as FormWindow's deliveries,
// and the window's OpenGL binding on WGL, through win32.h.
//
// The pixel format is chosen by the backend's own rule over the formats
// Windows describes, not by ChoosePixelFormat, which on some systems answers
// the program's request (no depth size named) with a format without a depth
// buffer.
#include "platform/win32/win32_window.h"

#include <cstdlib>

#include "platform/report.h"

static_assert(ssShift == win32::kShift && ssAlt == win32::kAlt && ssCtrl == win32::kCtrl &&
                  ssLeft == win32::kLeft && ssRight == win32::kRight && ssMiddle == win32::kMiddle,
              "shift states are passed through as they are");

namespace platform {

Win32Window::Win32Window(TForm& form) : FormWindow(form) {
  win32::WindowStyle style;
  style.left = form.Left();
  style.top = form.Top();
  style.width = form.ClientWidth();
  style.height = form.ClientHeight();
  style.borderless = form.BorderStyle() == bsNone;
  style.hideCursor = form.Cursor() == crNone;
  style.background = form.Color();
  style.title = form.Caption();
  SaverTarget target;
  if (TakeSaverTarget(target)) {
    saver_ = true;
    // Under Wine the preview's OpenGL picture shows nowhere a test can read
    // it from: the saver describes its frames when asked to.
    traceFrames_ = std::getenv("VELLUMRIG_TRACE_FRAMES") != nullptr;
    if (target.kind == SaverTarget::kWindow) {
      // Checked by the saver before; the host may have gone since.
      if (!win32::LiveWindow(target.window)) Fatal("the host's window is gone");
      style.parent = reinterpret_cast<win32::Handle>(static_cast<std::uintptr_t>(target.window));
    } else if (target.kind == SaverTarget::kFullScreen) {
      style.fullScreenSaver = true;
    } else {
      saver_ = false;
    }
  }
  window_ = win32::CreateMainWindow(style, this);
  if (window_ == nullptr) Fatal("cannot create a window");
  if (TStatusBar* bar = form.FindStatusBar()) {
    bar_ = win32::CreateStatusBar(window_, this);
    bar->SetPeer(this);
  }
}

Win32Window::~Win32Window() {
  if (bar_ != nullptr) win32::DestroyStatusBar(bar_);
  win32::DestroyMainWindow(window_);
}

void Win32Window::CaptionChanged() { win32::SetTitle(window_, form().Caption()); }

void Win32Window::BoundsChanged() {
  if (saver_) return;
  win32::SetRestoredBounds(window_, form().Left(), form().Top(), form().ClientWidth(),
                           form().ClientHeight());
}

void Win32Window::Show() {
  if (shown_) return;
  shown_ = true;
  resized_ = false;
  if (saver_) {
    win32::ShowSaver(window_);
  } else {
    win32::Show(window_, form().WindowState() == wsMaximized);
  }
  // The form hears its size before its first paint, even when showing did
  // not change it.
  if (!resized_) {
    int width = 0, height = 0;
    win32::ClientSize(window_, width, height);
    Resized(width, height);
  }
}

bool Win32Window::Showing() const { return win32::Visible(window_); }

void Win32Window::StatusBarChanged(const StatusBarLayout& layout) {
  if (bar_ == nullptr) return;
  std::vector<int> edges;
  std::vector<std::string> texts;
  for (const PanelLayout& panel : layout.panels) {
    edges.push_back(panel.right);
    texts.push_back(panel.text);
  }
  win32::UpdateStatusBar(bar_, window_, layout.height, layout.visible, edges, texts);
}

void Win32Window::Invalidate() { win32::Invalidate(window_); }

bool Win32Window::CaptureClient(int& width, int& height, std::vector<std::uint8_t>& rgb) {
  return win32::CaptureClient(window_, width, height, rgb);
}

void Win32Window::Resized(int width, int height) {
  // Before it is shown the form keeps its restored size, as it was loaded.
  if (!shown_) return;
  resized_ = true;
  DeliverResize(width, height);
}

void Win32Window::Paint() { DeliverPaint(); }

void Win32Window::KeyDown(unsigned key, unsigned shift) {
  DeliverKey(static_cast<Word>(key), shift);
}

bool Win32Window::Button(int button, bool down, unsigned shift, int x, int y, bool onBar) {
  const TMouseButton which = button == 0 ? mbLeft : button == 1 ? mbRight : mbMiddle;
  return DeliverButton(which, down, shift, x, y, onBar ? Area::kStatusBar : Area::kClient);
}

void Win32Window::Moved(unsigned shift, int x, int y) { DeliverMotion(shift, x, y); }

void Win32Window::Wheel(int delta, unsigned shift, int x, int y) {
  DeliverWheel(delta, shift, x, y);
}

void Win32Window::CloseRequested() { DeliverClose(); }

bool Win32Window::GlGetDc(void*& dc) {
  dc = win32::GetWindowDC(window_);
  return dc != nullptr;
}

bool Win32Window::GlReleaseDc(void* dc) { return win32::ReleaseWindowDC(window_, dc); }

int Win32Window::GlChooseFormat(void* dc, const PIXELFORMATDESCRIPTOR& request, std::string& why) {
  const int format = win32::ChooseFormat(dc, request.flags, request.colorBits, request.depthBits);
  if (format == 0) {
    why = "the system offers no OpenGL pixel format with double buffering and a depth buffer";
  }
  return format;
}

bool Win32Window::GlSetFormat(void* dc, int format, const PIXELFORMATDESCRIPTOR* request,
                              std::string&) {
  return win32::SetFormat(dc, format, request);
}

void* Win32Window::GlCreateContext(void* dc, std::string& why) {
  win32::Handle context = win32::CreateGlContext(dc);
  if (context == nullptr) why = "the system refused an OpenGL context";
  return context;
}

bool Win32Window::GlMakeCurrent(void* dc, void* context, std::string& why) {
  if (win32::MakeGlCurrent(dc, context)) return true;
  why = "the OpenGL context cannot draw into the window";
  return false;
}

bool Win32Window::GlSwap(void* dc) {
  if (traceFrames_) {
    int width = 0, height = 0;
    win32::ClientSize(window_, width, height);
    win32::TraceFrame(width, height);
  }
  return win32::SwapBuffers(dc);
}

}  // namespace platform
