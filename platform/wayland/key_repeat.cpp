/*
 * Computes repeat times from the press instant rather than from the previous repeat, so rounding
 * and late polls never add up. Pressed schedules the first one, MillisecondsToNext bounds the
 * loop's wait, and TakeDue consumes a due repeat and schedules its successor.
 */
#include "platform/wayland/key_repeat.h"

#include <algorithm>
#include <climits>

namespace platform {

std::int64_t NextRepeatAt(std::int64_t pressMs, int delayMs, int rate, std::int64_t afterMs) {
  if (rate <= 0) return -1;
  const std::int64_t first = pressMs + std::max(delayMs, 0);
  // At rate 30 with first = 600 and afterMs = 633, the division gives k = 0; the loop steps past
  // 600 and 633 and returns 666.
  if (afterMs < first) return first;
  // The smallest k with first + k * 1000 / rate > afterMs.
  std::int64_t k = (afterMs - first) * rate / 1000;
  while (first + k * 1000 / rate <= afterMs) ++k;
  return first + k * 1000 / rate;
}

void KeyRepeat::SetRate(int rate, int delayMs) {
  rate_ = rate;
  delayMs_ = delayMs;
}

void KeyRepeat::Pressed(std::uint32_t key, bool repeats, wl_surface* surface, std::int64_t nowMs) {
  active_ = repeats && rate_ > 0;
  if (!active_) return;
  key_ = key;
  surface_ = surface;
  pressMs_ = nowMs;
  pressRate_ = rate_;
  pressDelayMs_ = delayMs_;
  due_ = NextRepeatAt(pressMs_, pressDelayMs_, pressRate_, nowMs);
}

void KeyRepeat::Released(std::uint32_t key) {
  if (active_ && key == key_) active_ = false;
}

int KeyRepeat::MillisecondsToNext(std::int64_t nowMs) const {
  if (!active_ || due_ < 0) return -1;
  return static_cast<int>(std::clamp<std::int64_t>(due_ - nowMs, 0, INT_MAX));
}

bool KeyRepeat::TakeDue(std::int64_t nowMs) {
  if (!active_ || due_ < 0 || nowMs < due_) return false;
  due_ = NextRepeatAt(pressMs_, pressDelayMs_, pressRate_, nowMs);
  return true;
}

}  // namespace platform
