// The Win32 backend's side of backend.h: forms' windows, the message loop,
// timers and the message box, in the platform's own types; every Windows
// call goes through win32.h.
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/backend.h"
#include "platform/capture.h"
#include "platform/input.h"
#include "platform/sysutils.h"
#include "platform/win32/win32.h"
#include "platform/win32/window.h"

static_assert(ssShift == win32::kShift && ssAlt == win32::kAlt && ssCtrl == win32::kCtrl &&
                  ssLeft == win32::kLeft && ssRight == win32::kRight && ssMiddle == win32::kMiddle,
              "shift states are passed through as they are");

namespace platform {
namespace {

std::set<Win32Window*>& Windows() {
  static std::set<Win32Window*> windows;
  return windows;
}

std::set<TTimer*>& Timers() {
  static std::set<TTimer*> timers;
  return timers;
}

void Tick(std::uintptr_t id) {
  auto* timer = reinterpret_cast<TTimer*>(id);
  // A message queued before the timer was destroyed may still come.
  if (Timers().count(timer) == 0 || !timer->Enabled()) return;
  if (timer->OnTimer) timer->OnTimer(timer);
}

}  // namespace

Win32Window::Win32Window(TForm& form) : form_(form) {
  win32::WindowStyle style;
  style.left = form.Left();
  style.top = form.Top();
  style.width = form.ClientWidth();
  style.height = form.ClientHeight();
  style.borderless = form.BorderStyle() == bsNone;
  style.hideCursor = form.Cursor() == crNone;
  style.background = form.Color();
  style.title = form.Caption();
  window_ = win32::CreateMainWindow(style, this);
  if (window_ == nullptr) Fatal("cannot create a window");
  Windows().insert(this);
  if (TStatusBar* bar = form.FindStatusBar()) {
    bar_ = win32::CreateStatusBar(window_, this);
    bar->SetPeer(this);
    StatusBarChanged();
  }
}

Win32Window::~Win32Window() {
  Windows().erase(this);
  if (bar_ != nullptr) win32::DestroyStatusBar(bar_);
  win32::DestroyMainWindow(window_);
}

Win32Window* Win32Window::FromHandle(HWND handle) {
  for (Win32Window* w : Windows()) {
    if (static_cast<NativeWindowHandle*>(w) == handle) return w;
  }
  return nullptr;
}

void Win32Window::CaptionChanged() { win32::SetTitle(window_, form_.Caption()); }

void Win32Window::BoundsChanged() {
  win32::SetRestoredBounds(window_, form_.Left(), form_.Top(), form_.ClientWidth(),
                           form_.ClientHeight());
}

void Win32Window::Show() {
  if (shown_) return;
  shown_ = true;
  resized_ = false;
  win32::Show(window_, form_.WindowState() == wsMaximized);
  // The form hears its size before its first paint, even when showing did
  // not change it.
  if (!resized_) {
    int width = 0, height = 0;
    win32::ClientSize(window_, width, height);
    Resized(width, height);
  }
}

bool Win32Window::Showing() const { return win32::Visible(window_); }

void Win32Window::StatusBarChanged() {
  TStatusBar* bar = form_.FindStatusBar();
  if (bar == nullptr || bar_ == nullptr) return;
  std::vector<int> edges;
  std::vector<std::string> texts;
  int right = 0;
  for (int i = 0; i < bar->PanelCount(); ++i) {
    right += bar->Panel(i).Width();
    // The last panel runs to the end of the bar.
    edges.push_back(i + 1 == bar->PanelCount() ? -1 : right);
    texts.push_back(bar->Panel(i).Text());
  }
  win32::UpdateStatusBar(bar_, window_, bar->Height(), bar->Visible(), edges, texts);
}

void Win32Window::Resized(int width, int height) {
  // Before it is shown the form keeps its restored size, as it was loaded.
  if (!shown_) return;
  resized_ = true;
  form_.SetClientSizeFromWindow(width, height);
  if (form_.OnResize) form_.OnResize(&form_);
}

void Win32Window::Paint() {
  if (form_.OnPaint) form_.OnPaint(&form_);
}

void Win32Window::KeyDown(unsigned key, unsigned shift) {
  Word code = static_cast<Word>(key);
  if (form_.OnKeyDown) form_.OnKeyDown(&form_, code, shift);
}

void Win32Window::Button(int button, bool down, unsigned shift, int x, int y) {
  const TMouseButton which = button == 0 ? mbLeft : button == 1 ? mbRight : mbMiddle;
  TMouseEvent& handler = down ? form_.OnMouseDown : form_.OnMouseUp;
  if (handler) handler(&form_, which, shift, x, y);
}

void Win32Window::Moved(unsigned shift, int x, int y) {
  if (form_.OnMouseMove) form_.OnMouseMove(&form_, shift, x, y);
}

void Win32Window::Wheel(int delta, unsigned shift, int x, int y) {
  bool handled = false;
  for (int notches = wheel_.Add(delta); notches != 0; notches += notches > 0 ? -1 : 1) {
    TMouseWheelUpDownEvent& handler = notches > 0 ? form_.OnMouseWheelUp : form_.OnMouseWheelDown;
    if (handler) handler(&form_, shift, TPoint{x, y}, handled);
  }
}

void Win32Window::CloseRequested() { form_.Close(); }

// --- backend.h ------------------------------------------------------------------

void ConnectBackend() {}

void DisconnectBackend() {}

std::unique_ptr<WindowPeer> CreateWindowPeer(TForm& form) {
  return std::make_unique<Win32Window>(form);
}

void RunMessageLoop(TForm& main) {
  while (!main.Closing()) {
    if (!win32::DispatchOne(true)) break;
  }
}

void ProcessPendingMessages() {
  TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
  while (!(main != nullptr && main->Closing()) && win32::DispatchOne(false)) {
  }
}

void RunMessageBox(TForm* owner, const std::string& title, const std::string& text) {
  // Every window peer of this backend is a Win32Window.
  auto* window = owner != nullptr ? static_cast<Win32Window*>(owner->Peer()) : nullptr;
  win32::ShowMessageBox(window != nullptr ? window->system() : nullptr, title, text);
}

void TimerChanged(TTimer& timer) {
  Timers().insert(&timer);
  const auto id = reinterpret_cast<std::uintptr_t>(&timer);
  if (timer.Enabled() && timer.Interval() > 0) {
    win32::StartTimer(id, timer.Interval(), Tick);
  } else {
    win32::StopTimer(id);
  }
}

void TimerGone(TTimer& timer) {
  win32::StopTimer(reinterpret_cast<std::uintptr_t>(&timer));
  Timers().erase(&timer);
}

std::string ProgramName() { return win32::ProgramName(); }

void Fatal(const std::string& message) {
  win32::WriteError(ProgramName() + ": " + message);
  std::exit(1);
}

bool CaptureWindow(HWND window, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  Win32Window* w = Win32Window::FromHandle(window);
  return w != nullptr && win32::CaptureClient(w->system(), width, height, rgb);
}

}  // namespace platform

bool QuitPending() {
  TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
  if (main == nullptr) return false;
  if (main->Closing()) return true;
  auto* window = static_cast<platform::Win32Window*>(main->Peer());
  return window != nullptr && win32::ClosePending(window->system());
}

char LocaleDecimalSeparator() { return win32::DecimalSeparator(); }
