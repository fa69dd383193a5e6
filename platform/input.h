// Translation of raw X input into what forms deliver. Pure functions, so that
// the tables can be checked without a display.
#pragma once

#include "platform/forms.h"

namespace platform {

// Virtual-key code of an X keysym, taken from the key's unshifted level so
// that Shift+1 gives '1' and letters give the same code in either case.
// Keypad keys get the keypad's own codes whatever Num Lock says. 0 for keys
// that have no code.
Word VirtualKeyFromKeysym(unsigned long keysym);

// Collects wheel motion (WHEEL_DELTA units a notch) into whole notches, so
// that two half notches in the same direction make one step.
class WheelAccumulator {
 public:
  // Adds `delta` units (positive away from the user) and returns the whole
  // notches now complete: positive up, negative down.
  int Add(int delta);
  void Reset() { pending_ = 0; }

 private:
  int pending_ = 0;  // units, |pending_| < WHEEL_DELTA
};

}  // namespace platform
