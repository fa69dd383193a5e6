// The message loop, the look for a queued close, thread timers, the tick
// count and the system's message box.
#include <windows.h>

#include <map>

#include "platform/win32/text.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

struct Timer {
  UINT_PTR system = 0;  // SetTimer's id
  TimerTick tick = nullptr;
};
std::map<std::uintptr_t, Timer>& Timers() {
  static std::map<std::uintptr_t, Timer> timers;
  return timers;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR system, DWORD) {
  for (const auto& [id, timer] : Timers()) {
    if (timer.system == system) {
      timer.tick(id);
      return;
    }
  }
}

}  // namespace

bool DispatchOne(bool wait) {
  MSG message;
  if (wait) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) return false;
  } else if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    return false;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

bool ClosePending(Handle window, unsigned& key) {
  auto* hwnd = static_cast<HWND>(window);
  key = 0;
  // PeekMessage would also run messages that other threads send: not in
  // the middle of a frame.
  if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) != 0) return false;
  MSG message;
  if (PeekMessageW(&message, hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_NOYIELD)) return true;
  if (PeekMessageW(&message, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD)) {
    key = static_cast<unsigned>(message.wParam);
  }
  return false;
}

std::uintptr_t StartTimer(std::uintptr_t id, unsigned ms, TimerTick tick) {
  StopTimer(id);
  Timer timer;
  timer.tick = tick;
  timer.system = SetTimer(nullptr, 0, ms, OnTimer);
  if (timer.system == 0) return 0;
  Timers()[id] = timer;
  return timer.system;
}

void StopTimer(std::uintptr_t id) {
  auto it = Timers().find(id);
  if (it == Timers().end()) return;
  KillTimer(nullptr, it->second.system);
  Timers().erase(it);
}

std::uint32_t TickCount() { return GetTickCount(); }

void ShowMessageBox(Handle owner, const std::string& title, const std::string& text) {
  MessageBoxW(static_cast<HWND>(owner), Wide(text).c_str(), Wide(title).c_str(), MB_OK);
}

}  // namespace win32
