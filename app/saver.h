// The embedded saver's own logic, apart from the window system: what its
// command line and environment ask for, and when the animation steps.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

struct SaverOptions {
  platform::SaverTarget target;
  bool help = false;
  std::string error;  // why the command line was refused; empty when accepted
};

// Reads the arguments (argv[1..argc-1]) and the value of XSCREENSAVER_WINDOW
// (null when unset). The window comes from XSCREENSAVER_WINDOW, else
// --window-id / -window-id ID, else --root / -root, else the saver opens its
// own. A window id is decimal or 0x-prefixed hexadecimal, and not 0.
SaverOptions ParseSaverOptions(int argc, const char* const* argv, const char* hostWindow);

extern const char* const kSaverUsage;

// Fixed-interval animation ticks that never make up for lost time: when the
// process was stopped or busy past several intervals, one tick is due, and
// the next one a whole interval after it.
class AnimationClock {
 public:
  // Times are wrapping 32-bit millisecond counts (GetTickCount).
  AnimationClock(std::uint32_t now, std::uint32_t intervalMs)
      : interval_(intervalMs), due_(now + intervalMs) {}

  // Whether a tick is due at `now`; taking it schedules the next.
  bool TakeTick(std::uint32_t now);
  // Milliseconds from `now` until the next tick, 0 when one is due.
  std::uint32_t MsUntilTick(std::uint32_t now) const;

 private:
  std::uint32_t interval_;
  std::uint32_t due_;
};
