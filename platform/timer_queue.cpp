/*
 * Keeps one due time per timer; a round takes a sorted snapshot, then looks each timer up again in
 * the live list, so handlers can change that list while the round runs.
 */
#include "platform/timer_queue.h"

#include <algorithm>

namespace platform {

void TimerQueue::Restart(TTimer* timer) {
  const std::uint64_t due = now_() + timer->Interval();
  for (Armed& a : timers_) {
    if (a.timer == timer) {
      a.due = due;
      return;
    }
  }
  timers_.push_back({timer, due});
}

// The list holds bare pointers, so a timer has to leave it before it is destroyed.
void TimerQueue::Remove(TTimer* timer) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [timer](const Armed& a) { return a.timer == timer; }),
                timers_.end());
}

bool TimerQueue::RunDue() {
  const std::uint64_t now = now_();
  std::vector<Armed> due;
  for (const Armed& a : timers_) {
    if (a.timer->Enabled() && a.timer->Interval() > 0 && a.due <= now) due.push_back(a);
  }
  std::sort(due.begin(), due.end(), [](const Armed& x, const Armed& y) { return x.due < y.due; });
  bool ticked = false;
  for (const Armed& d : due) {
    // An earlier handler may have stopped, restarted or destroyed it.
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&d](const Armed& a) { return a.timer == d.timer; });
    if (it == timers_.end() || it->due > now) continue;
    TTimer* t = it->timer;
    if (!t->Enabled() || t->Interval() == 0) continue;
    // Set before the handler runs, since that may change the list under `it` or restart this
    // timer. With an interval of 100, a tick due at 1000 but run at 1350 is next due at 1450.
    it->due = now_() + t->Interval();
    if (t->OnTimer) t->OnTimer(t);
    ticked = true;
  }
  return ticked;
}

int TimerQueue::MillisecondsToNext() const {
  const std::uint64_t now = now_();
  int timeout = -1;
  for (const Armed& a : timers_) {
    if (!a.timer->Enabled() || a.timer->Interval() == 0) continue;
    // An overdue timer gives 0 instead of an unsigned wrap-around, and the cap keeps the cast to
    // int in range.
    const std::uint64_t wait = a.due > now ? std::min<std::uint64_t>(a.due - now, 60000) : 0;
    if (timeout < 0 || static_cast<int>(wait) < timeout) timeout = static_cast<int>(wait);
  }
  return timeout;
}

}  // namespace platform
