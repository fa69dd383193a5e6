// The Win32 backend's side of backend.h: the message loop, timers, the
// message box and the system's services, in the platform's own types; every
// Windows call goes through win32.h. The windows are Win32Window's.
#include <set>
#include <vector>

#include "platform/backend.h"
#include "platform/report.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_window.h"

namespace platform {
namespace {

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

void ConnectBackend() {}

void DisconnectBackend() {}

std::string ProgramName() { return win32::ProgramName(); }

std::unique_ptr<WindowPeer> CreateWindowPeer(TForm& form) {
  return std::make_unique<Win32Window>(form);
}

void RunMessageLoop(TForm& main) {
  while (!main.Closing()) {
    if (!win32::DispatchOne(true)) break;
  }
}

void ProcessPendingMessages() {
  TForm* main = Application->MainForm();
  while (!(main != nullptr && main->Closing()) && win32::DispatchOne(false)) {
  }
}

void RunMessageBox(TForm* owner, const std::string& title, const std::string& text) {
  Win32Window* window = owner != nullptr && owner->Peer() != nullptr
                            ? Win32Window::FromHandle(owner->Handle())
                            : nullptr;
  // Windows disables the owner meanwhile; the rule holds for the bar too.
  const FormWindow::ModalBox open;
  win32::ShowMessageBox(window != nullptr ? window->hwnd() : nullptr, title, text);
}

void TimerChanged(TTimer& timer) {
  Timers().insert(&timer);
  const auto id = reinterpret_cast<std::uintptr_t>(&timer);
  if (timer.Enabled() && timer.Interval() > 0) {
    // The program's animation and status run on timers: without one it
    // cannot work, as without a window.
    if (win32::StartTimer(id, timer.Interval(), Tick) == 0) Fatal("cannot start a timer");
  } else {
    win32::StopTimer(id);
  }
}

void TimerGone(TTimer& timer) {
  win32::StopTimer(reinterpret_cast<std::uintptr_t>(&timer));
  Timers().erase(&timer);
}

bool CloseRequestQueued(TForm* main) {
  WindowPeer* peer = main != nullptr ? main->Peer() : nullptr;
  Win32Window* window = peer != nullptr ? Win32Window::FromHandle(peer->Handle()) : nullptr;
  if (window == nullptr) return false;
  unsigned key = 0;
  if (win32::ClosePending(window->hwnd(), key)) return true;
  return !FormWindow::ModalBoxOpen() && key != 0 && main->ClosesOnKey(static_cast<Word>(key));
}

void GlReleaseCurrent() { win32::MakeGlCurrent(nullptr, nullptr); }

void GlDeleteContext(void* context) { win32::DeleteGlContext(context); }

PROC GlProcAddress(const char* name) { return reinterpret_cast<PROC>(win32::GlProcAddress(name)); }

// Windows has no termination signals of the POSIX kind.
bool StopSignalPending() { return false; }

char SystemDecimalSeparator() { return win32::DecimalSeparator(); }

std::uint32_t TickCount() { return win32::TickCount(); }

}  // namespace platform
