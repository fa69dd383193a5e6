// Key repeat on Wayland, which leaves it to the client: a key held for the
// keyboard's delay repeats at its rate until it is released, the focus
// leaves or another key is pressed (the newest key is the one that repeats).
// No thread: the loop asks when the next repeat is due and waits no longer.
#pragma once

#include <cstdint>

struct wl_surface;

namespace platform {

// The repeats of a key pressed at `pressMs` fall at pressMs + delayMs +
// k * 1000 / rate (k = 0, 1, ...), whole milliseconds, without drift. The
// first of them later than `afterMs`; -1 when the key never repeats (a rate
// of 0 or less).
std::int64_t NextRepeatAt(std::int64_t pressMs, int delayMs, int rate, std::int64_t afterMs);

// The key that repeats, if any, and when its next repeat is due.
class KeyRepeat {
 public:
  // wl_keyboard.repeat_info; it applies from the next key pressed. Until
  // then, 25 a second after 600 ms (the usual desktop default).
  void SetRate(int rate, int delayMs);
  // A key went down on `surface` at `nowMs`: from now on it is the one that
  // repeats when `repeats`, and none does otherwise.
  void Pressed(std::uint32_t key, bool repeats, wl_surface* surface, std::int64_t nowMs);
  // A key went up: its repeat ends.
  void Released(std::uint32_t key);
  // The focus left, or the keyboard changed: no key repeats.
  void Stop() { active_ = false; }

  bool Active() const { return active_; }
  std::uint32_t key() const { return key_; }
  wl_surface* surface() const { return surface_; }
  // When the next repeat is due (monotonic ms); -1 for never.
  std::int64_t DueAt() const { return active_ ? due_ : -1; }
  // Milliseconds to wait for the next repeat from `nowMs`, at least 0; -1
  // for none.
  int MillisecondsToNext(std::int64_t nowMs) const;
  // Whether a repeat is due at `nowMs`. When it is, the next is scheduled
  // after `nowMs`: the repeats a busy loop missed are dropped, not bunched.
  bool TakeDue(std::int64_t nowMs);

 private:
  int rate_ = 25;
  int delayMs_ = 600;
  bool active_ = false;
  std::uint32_t key_ = 0;
  wl_surface* surface_ = nullptr;
  std::int64_t pressMs_ = 0;
  int pressRate_ = 0, pressDelayMs_ = 0;  // as they were at the press
  std::int64_t due_ = -1;
};

}  // namespace platform
