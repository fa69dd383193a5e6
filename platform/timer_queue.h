// When the forms' timers are due, for a loop that waits on a poll itself
// (the X11 backend's; Windows keeps its own timers).
//
// Each timer ticks at most once a round, earliest due first, and a late tick
// is not made up: the next one falls an interval after this one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/components.h"

namespace platform {

class TimerQueue {
 public:
  // `now` is the loop's clock, in milliseconds.
  explicit TimerQueue(std::function<std::uint64_t()> now) : now_(std::move(now)) {}

  // A timer starts a fresh interval now (made, restarted or switched).
  void Restart(TTimer* timer);
  void Remove(TTimer* timer);
  // Runs every due timer once; true when one ticked. A handler may stop,
  // restart or destroy any timer.
  bool RunDue();
  // Milliseconds until the next tick (at most a minute), 0 when one is due,
  // -1 when no timer runs.
  int MillisecondsToNext() const;

 private:
  struct Armed {
    TTimer* timer;
    std::uint64_t due;  // ms
  };
  std::function<std::uint64_t()> now_;
  std::vector<Armed> timers_;
};

}  // namespace platform
