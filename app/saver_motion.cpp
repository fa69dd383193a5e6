#include "app/saver_motion.h"

#include <cmath>

namespace {

constexpr double kMsPerStep = 12;
// The program's angles take 361 values, 0 to 360, before they repeat.
constexpr double kStepsPerCycle = 361;

float Turned(double start, double steps) {
  return static_cast<float>(std::fmod(start + steps, kStepsPerCycle));
}

}  // namespace

SaverMotion::SaverMotion(double speed, float angleY, float angleX, std::uint32_t tick)
    : speed_(speed),
      startY_(angleY),
      startX_(angleX),
      last_(tick),
      elapsed_(0),
      angleY_(angleY),
      angleX_(angleX) {}

void SaverMotion::MoveTo(std::uint32_t tick) {
  // Unsigned subtraction keeps the difference right across the counter's wrap.
  elapsed_ += static_cast<std::uint32_t>(tick - last_);
  last_ = tick;
  // From the start each time, so that no rounding adds up over a long run.
  const double steps = static_cast<double>(elapsed_) * speed_ / kMsPerStep;
  angleY_ = Turned(startY_, steps);
  angleX_ = Turned(startX_, steps);
}
