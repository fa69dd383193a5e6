// The wheel as a Wayland seat reports it within one wl_pointer.frame, in the
// form's wheel units (WHEEL_DELTA, 120, a notch; positive away from the
// user, as button 4 on X11). The vertical axis only.
#pragma once

namespace platform {

class WheelFrame {
 public:
  // wl_pointer.axis_value120 (seat version 8 on): 120ths of a notch.
  void AddValue120(int value120);
  // wl_pointer.axis_discrete (versions 5 to 7): whole notches.
  void AddDiscrete(int steps);
  // wl_pointer.axis: the continuous value, in the compositor's own units.
  void AddValue(double value);
  // The frame's motion in wheel units, by the finest report it holds:
  // axis_value120, else axis_discrete (120 a step), else the continuous
  // value at 15 a notch (what wlroots and most compositors send for a
  // wheel's notch; a touchpad's scroll then turns the lattice smoothly).
  int Units() const;
  bool Empty() const { return !hasValue120_ && !hasDiscrete_ && !hasValue_; }
  void Clear() { *this = WheelFrame(); }

 private:
  bool hasValue120_ = false, hasDiscrete_ = false, hasValue_ = false;
  int value120_ = 0;
  int discrete_ = 0;
  double value_ = 0;
};

// The continuous axis value of one wheel notch.
constexpr double kAxisValuePerNotch = 15.0;

}  // namespace platform
