// The Win32 backend's table (backend.h): the message loop, timers and the
// message box, in the platform's own types; every Windows call goes through
// win32.h. The windows are Win32Window's.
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

// Windows needs no connection: the system is there for every program.
void Connect() {}

void Disconnect() {}

void RunLoop(TForm& main) {
  while (!main.Closing()) {
    if (!win32::DispatchOne(true)) break;
  }
}

void ProcessPending() {
  TForm* main = Application->MainForm();
  while (!(main != nullptr && main->Closing()) && win32::DispatchOne(false)) {
  }
}

void RunBox(TForm* owner, const std::string& title, const std::string& text) {
  Win32Window* window = owner != nullptr && owner->Peer() != nullptr
                            ? Win32Window::FromHandle(owner->Handle())
                            : nullptr;
  // Windows disables the owner meanwhile; the rule holds for the bar too.
  const FormWindow::ModalBox open;
  win32::ShowMessageBox(window != nullptr ? window->hwnd() : nullptr, title, text);
}

void TimerRestarted(TTimer& timer) {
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

void TimerRemoved(TTimer& timer) {
  win32::StopTimer(reinterpret_cast<std::uintptr_t>(&timer));
  Timers().erase(&timer);
}

bool CloseQueued(TForm* main) {
  WindowPeer* peer = main != nullptr ? main->Peer() : nullptr;
  Win32Window* window = peer != nullptr ? Win32Window::FromHandle(peer->Handle()) : nullptr;
  if (window == nullptr) return false;
  unsigned key = 0;
  if (win32::ClosePending(window->hwnd(), key)) return true;
  return !FormWindow::ModalBoxOpen() && key != 0 && main->ClosesOnKey(static_cast<Word>(key));
}

Backend Table() {
  Backend b;
  b.name = "Win32";
  b.connect = Connect;
  b.disconnect = Disconnect;
  b.createWindowPeer = [](TForm& form) -> std::unique_ptr<WindowPeer> {
    return std::make_unique<Win32Window>(form);
  };
  b.runMessageLoop = RunLoop;
  b.processPendingMessages = ProcessPending;
  b.runMessageBox = RunBox;
  b.timerChanged = TimerRestarted;
  b.timerGone = TimerRemoved;
  b.closeRequestQueued = CloseQueued;
  b.glReleaseCurrent = [] { win32::MakeGlCurrent(nullptr, nullptr); };
  b.glDeleteContext = [](void* context) { win32::DeleteGlContext(context); };
  b.glProcAddress = [](const char* name) {
    return reinterpret_cast<PROC>(win32::GlProcAddress(name));
  };
  b.useSaverWindow = Win32UseSaverWindow;
  b.saverViewports = Win32SaverViewports;
  return b;
}

}  // namespace

const Backend& Win32Backend() {
  static const Backend table = Table();
  return table;
}

}  // namespace platform
