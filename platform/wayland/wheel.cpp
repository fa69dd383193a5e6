#include "platform/wayland/wheel.h"

#include <cmath>

#include "platform/keys.h"

namespace platform {

void WheelFrame::AddValue120(int value120) {
  hasValue120_ = true;
  value120_ += value120;
}

void WheelFrame::AddDiscrete(int steps) {
  hasDiscrete_ = true;
  discrete_ += steps;
}

void WheelFrame::AddValue(double value) {
  hasValue_ = true;
  value_ += value;
}

int WheelFrame::Units() const {
  // Wayland's vertical axis grows towards the user; the form's wheel away
  // from the user.
  if (hasValue120_) return -value120_;
  if (hasDiscrete_) return -discrete_ * WHEEL_DELTA;
  if (hasValue_) return -static_cast<int>(std::lround(value_ * WHEEL_DELTA / kAxisValuePerNotch));
  return 0;
}

}  // namespace platform
