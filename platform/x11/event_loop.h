// The X11 backend's part of the loop (posix/loop.h runs the round): the
// queued X events, a window another client made gone, the paint, the window
// manager's pings and the wait on the connection.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/forms.h"
#include "platform/posix/loop.h"
#include "platform/timer_queue.h"

namespace platform {

class MessageBoxWindow;

class EventLoop : private LoopSource {
 public:
  static EventLoop& Get();

  TimerQueue& timers() { return loop_.timers(); }
  static std::uint64_t Now();  // loop clock, ms

  // Runs until `main` is closing.
  void Run(TForm& main) { loop_.Run(main); }
  // Runs until the box is dismissed or the main form is closing; input to
  // the other windows is dropped meanwhile (FormWindow::ModalBox).
  void RunModal(MessageBoxWindow& box, TForm* main);
  // Handles what is pending without waiting.
  void ProcessMessages() { loop_.ProcessMessages(); }
  // The closeRequestQueued slot (backend.h).
  bool CloseRequestQueued(TForm* main) { return loop_.CloseRequestQueued(main); }
  // The box RunModal runs, if any.
  const MessageBoxWindow* modal() const { return modal_; }

 private:
  EventLoop();
  // LoopSource: the X events queued at the round's start, a window another
  // client made gone, the paint, the pings at the round's end, the wait.
  bool DeliverQueued(TForm* main) override;
  void TakeOtherCloses() override;
  void Paint(FormWindow& window) override;
  void EndRound() override;
  bool EventsWaiting() override;
  void Wait(int timeoutMs, int signalFd) override;
  bool CloseQueued(TForm& main) override;

  void Dispatch(const XEvent& event);
  bool Owns(Window window) const;

  PosixLoop loop_;
  std::vector<XClientMessageEvent> pings_;  // answered at the end of the round
  MessageBoxWindow* modal_ = nullptr;
};

// Whether the X queue holds a request that closes `main`; only looks
// (close_scan.cpp).
bool X11CloseQueued(TForm& main);
// The closeRequestQueued slot of the X11 table (backend.h).
bool X11CloseRequestQueued(TForm* main);

}  // namespace platform
