// The saver's turning in real time: the angles follow the clock, not the
// frames, so that a slow frame, a small preview and a fast machine all turn
// the lattice at the same speed; how often a frame is drawn only decides
// how many of these angles are seen.
#pragma once

#include <cstdint>

class SaverMotion {
 public:
  // Starts at angleY and angleX (degrees, 0 to 360) at `tick`, a wrapping
  // 32-bit millisecond count (GetTickCount's); `speed` is a ratio of one
  // degree about each axis every 12 ms.
  SaverMotion(double speed, float angleY, float angleX, std::uint32_t tick);

  // Moves on to `tick` (no more than 49 days after the previous one): each
  // angle is where the program's one-degree steps, taken speed / 12 times a
  // millisecond, would have brought it, fractions of a step included. Those
  // steps run 0, 1, ..., 360, 0: an angle passing 360 starts again at 0, so
  // one full cycle takes 361 steps. At speed 1, every 12 ms from the start
  // the angles are exactly the program's after as many ticks.
  void MoveTo(std::uint32_t tick);

  float AngleY() const { return angleY_; }
  float AngleX() const { return angleX_; }

 private:
  double speed_;
  double startY_, startX_;  // degrees
  std::uint32_t last_;      // ms, the latest tick moved to
  std::uint64_t elapsed_;   // ms since the start
  float angleY_, angleX_;   // degrees, 0 to below 361
};
