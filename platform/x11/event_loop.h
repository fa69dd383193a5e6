// The X11 backend's loop: the queued X events, the termination signals, the
// paint, the timers and the window manager's pings, one round at a time.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/forms.h"
#include "platform/timer_queue.h"

namespace platform {

class MessageBoxWindow;

class EventLoop {
 public:
  static EventLoop& Get();

  TimerQueue& timers() { return timers_; }
  static std::uint64_t Now();  // loop clock, ms

  // Runs until `main` is closing.
  void Run(TForm& main);
  // Runs until the box is dismissed or the main form is closing; input to
  // the other windows is dropped meanwhile (FormWindow::ModalBox).
  void RunModal(MessageBoxWindow& box, TForm* main);
  // Handles what is pending without waiting.
  void ProcessMessages();
  // The box RunModal runs, if any.
  const MessageBoxWindow* modal() const { return modal_; }

 private:
  EventLoop();
  // One round: the X events queued at its start, then at most one paint,
  // then every due timer once, then the answers to window-manager pings; when
  // none of that had anything to do and `wait` is set, sleeps until
  // something happens. Returns false when idle.
  bool Step(bool wait);
  void Dispatch(const XEvent& event);
  bool Owns(Window window) const;
  void CloseRequestedBySignal();
  void AnswerPings();

  TimerQueue timers_;
  std::vector<XClientMessageEvent> pings_;  // answered at the end of the round
  MessageBoxWindow* modal_ = nullptr;
};

// Whether the X queue holds a request that closes `main` (backend.h's
// CloseRequestQueued; close_scan.cpp).
bool X11CloseRequestQueued(TForm* main);

}  // namespace platform
