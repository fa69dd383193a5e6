// The loop of every POSIX backend, one round at a time, written once over
// what the backend supplies (LoopSource): its events, read and translated
// its own way, and its wait on its connection.
//
// A round: the events queued at its start (whatever arrives meanwhile waits
// for the next round, so that a flood of input cannot hold off the paint
// and the timers), the termination signals (they close the main form), at
// most one paint (the first window whose paint is due, oldest first), every
// due timer once, unless a shown window's first paint holds them; when
// none of that had anything to do, the wait for the window system, a
// signal or the next timer.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/forms.h"
#include "platform/timer_queue.h"

namespace platform {

class FormWindow;

// What a backend's loop supplies to the round.
class LoopSource {
 public:
  virtual ~LoopSource() = default;
  // Reads what the window system has sent, without waiting, and delivers
  // the events queued when the round starts, stopping once `main` (if any)
  // is closing. True when it handled anything.
  virtual bool DeliverQueued(TForm* main) = 0;
  // Closes the window system tells otherwise than by an event, taken after
  // the termination signals.
  virtual void TakeOtherCloses() {}
  // Paints `window`, whose paint is due (FormWindow::PaintDue).
  virtual void Paint(FormWindow& window) = 0;
  // Work of the backend's own after the paint that keeps the round busy;
  // true when it did any.
  virtual bool AfterPaint() { return false; }
  // The round's last step, after the timers.
  virtual void EndRound() {}
  // Whether events are there for the next round already.
  virtual bool EventsWaiting() = 0;
  // When the backend itself has something due (a held key's repeat), in ms
  // from now; -1 when nothing.
  virtual int MillisecondsToOwnWake() const { return -1; }
  // Waits at most `timeoutMs` (-1: no bound) for the window system to send
  // something or `signalFd` (-1: none) to become readable.
  virtual void Wait(int timeoutMs, int signalFd) = 0;
  // Whether the window system holds a request that closes `main`, not yet
  // handled (the table's closeRequestQueued, backend.h); only looks.
  virtual bool CloseQueued(TForm& main) = 0;
};

class PosixLoop {
 public:
  // `now`: the loop's clock, ms from an arbitrary origin.
  PosixLoop(LoopSource& source, std::function<std::uint64_t()> now);
  PosixLoop(const PosixLoop&) = delete;
  PosixLoop& operator=(const PosixLoop&) = delete;

  TimerQueue& timers() { return timers_; }

  // Runs until `main` is closing. From a close on, the clean-up gets a
  // bounded time (stop_deadline.h); the status stays 0 when that runs out.
  void Run(TForm& main);
  // Runs while a modal box is open (FormWindow::ModalBox), until
  // `dismissed` answers true before a round or `main` (if any) is closing.
  void RunModal(TForm* main, const std::function<bool()>& dismissed);
  // Handles what is pending without waiting.
  void ProcessMessages();
  // The table's closeRequestQueued (backend.h): a close found decides the
  // stop, so the stop's deadline starts.
  bool CloseRequestQueued(TForm* main);

 private:
  // One round; `wait`: wait when it had nothing to do. False when idle.
  bool Step(bool wait);
  // How long the wait may last: until the next timer (no sooner than the
  // end of a first paint's hold of `heldMs`) or the backend's own wake.
  int WaitBound(int heldMs) const;

  LoopSource& source_;
  std::function<std::uint64_t()> now_;
  TimerQueue timers_;
};

// How long from `nowMs` (the loop's clock) the timers are still held for a
// shown window's first paint, in ms; 0 when they may run.
int MillisecondsTimersHeld(std::uint64_t nowMs);

}  // namespace platform
