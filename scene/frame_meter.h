// The frame-rate meter: counts frames shown and, once a measuring window of
// more than a second has passed, turns the count into frames per second.
#pragma once

#include <cstdint>

// Counts one frame shown at `tick` (a wrapping 32-bit millisecond count):
//   frameTick   tick when the latest frame was shown, ms
//   frameCount  frames in the current measuring window
//   fpsStart    tick at which the current window began, ms
//   fps         frames per second over the last closed window
// The window closes when the signed difference from its start exceeds
// 1000 ms; the frame count times 1000 wraps as a 32-bit integer.
void CountFrame(std::int32_t& frameTick, std::int32_t& frameCount, std::int32_t& fpsStart,
                float& fps, std::uint32_t tick);
