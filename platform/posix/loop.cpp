#include "platform/posix/loop.h"

#include <algorithm>

#include "platform/posix/signals.h"
#include "platform/posix/stop_deadline.h"
#include "platform/system.h"
#include "platform/window.h"

namespace platform {
namespace {

// How long the timers wait for a shown window's first paint at the most. On
// Windows a timer's message never comes before a paint that is owed, so the
// first frame shows the state the form was created with, not one a tick
// later; here the paint waits for the window manager or compositor to show
// the window, which under load can take seconds. One that never shows it (a
// window manager that starts windows iconic) must not stop the timers for
// good: they then run after this, while nothing of the animation can be
// seen anyway.
constexpr std::uint64_t kFirstPaintWaitMs = 10000;

bool Closing(const TForm* main) { return main != nullptr && main->Closing(); }

}  // namespace

int MillisecondsTimersHeld(std::uint64_t nowMs) {
  std::uint64_t held = 0;
  for (const FormWindow* w : FormWindow::Windows()) {
    if (!w->FirstPaintOwed()) continue;
    const std::uint64_t until = w->ShownAtMs() + kFirstPaintWaitMs;
    if (until > nowMs) held = std::max(held, until - nowMs);
  }
  return static_cast<int>(held);
}

PosixLoop::PosixLoop(LoopSource& source, std::function<std::uint64_t()> now)
    : source_(source), now_(now), timers_(std::move(now)) {}

bool PosixLoop::Step(bool wait) {
  TForm* main = Application->MainForm();
  bool busy = source_.DeliverQueued(main);
  if (TakeTerminationSignals() && main != nullptr) main->Close();
  source_.TakeOtherCloses();
  if (Closing(main)) return true;
  for (FormWindow* w : FormWindow::Windows()) {
    if (w->PaintDue()) {
      source_.Paint(*w);
      busy = true;
      break;
    }
  }
  if (source_.AfterPaint()) busy = true;
  // A timer never runs before a shown window's first paint.
  const int held = MillisecondsTimersHeld(now_());
  if (held == 0 && timers_.RunDue()) busy = true;
  source_.EndRound();
  // Something a paint or a timer did may have brought events in.
  if (busy || source_.EventsWaiting()) return true;
  if (!wait) return false;
  source_.Wait(WaitBound(held), TerminationSignalFd());
  return true;
}

int PosixLoop::WaitBound(int heldMs) const {
  int timer = timers_.MillisecondsToNext();
  // What brings the paint (a map, a configure) wakes the loop; otherwise the
  // timers run once the hold is over.
  if (heldMs > 0 && timer >= 0) timer = std::max(timer, heldMs);
  const int own = source_.MillisecondsToOwnWake();
  if (timer < 0) return own;
  return own < 0 ? timer : std::min(timer, own);
}

void PosixLoop::Run(TForm& main) {
  BoundStops();
  if (StopSignalPending()) ArmStopDeadline(0);
  while (!main.Closing()) Step(true);
  ArmStopDeadline(0);
}

void PosixLoop::RunModal(TForm* main, const std::function<bool()>& dismissed) {
  const FormWindow::ModalBox open;
  while (!dismissed() && !Closing(main)) Step(true);
}

void PosixLoop::ProcessMessages() {
  while (Step(false)) {
    if (Closing(Application->MainForm())) break;
  }
}

bool PosixLoop::CloseRequestQueued(TForm* main) {
  return main != nullptr && source_.CloseQueued(*main);
}

}  // namespace platform
