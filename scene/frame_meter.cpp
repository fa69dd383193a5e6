#include "scene/frame_meter.h"

void CountFrame(std::int32_t& frameTick, std::int32_t& frameCount, std::int32_t& fpsStart,
                float& fps, std::uint32_t tick) {
  frameTick = static_cast<std::int32_t>(tick);
  frameCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(frameCount) + 1u);
  // Unsigned subtraction keeps the difference right across the wrap of the
  // tick counter; reading it as signed makes a clock that went back negative.
  const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(frameTick) -
                                                 static_cast<std::uint32_t>(fpsStart));
  if (elapsed > 1000) {
    const auto frames1000 =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(frameCount) * 1000u);
    fps = static_cast<float>(static_cast<double>(frames1000) / static_cast<double>(elapsed));
    fpsStart = frameTick;
    frameCount = 0;
  }
}
