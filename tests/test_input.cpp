#include "platform/input.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
  unsigned long keysym;  // X keysym value
  Word code;
};

TEST(Keymap, KeysymsBecomeVirtualKeyCodes) {
  const KeyCase cases[] = {
      {0xFF1B, 27},   // Escape
      {0x0031, 49},   // 1 on the main row (Shift+1 arrives as the same keysym)
      {0x0035, 53},   // 5
      {0x0074, 84},   // t: letters match in either case
      {0x0054, 84},   // T
      {0x006C, 76},   // l
      {0x0068, 72},   // h
      {0xFF52, 38},   // Up
      {0xFF54, 40},   // Down
      {0xFFBE, 112},  // F1
      {0xFFD5, 135},  // F24
      {0xFF0D, VK_RETURN}, {0x0020, VK_SPACE},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(platform::VirtualKeyFromKeysym(c.keysym), c.code) << std::hex << c.keysym;
}

TEST(Keymap, KeypadKeysHaveCodesOfTheirOwn) {
  // KP_1 and, with Num Lock off, KP_End on the same key; KP_Up on the 8 key.
  const KeyCase cases[] = {
      {0xFFB1, VK_NUMPAD0 + 1}, {0xFF9C, VK_NUMPAD0 + 1}, {0xFFB8, VK_NUMPAD0 + 8},
      {0xFF97, VK_NUMPAD0 + 8}, {0xFF99, VK_NUMPAD0 + 2}, {0xFF8D, VK_NUMPAD_ENTER},
      {0xFFAB, VK_ADD},
  };
  const Word hotKeys[] = {27, 49, 50, 51, 52, 53, 84, 76, 40, 38, 72, 112};
  for (const KeyCase& c : cases) {
    const Word code = platform::VirtualKeyFromKeysym(c.keysym);
    EXPECT_EQ(code, c.code) << std::hex << c.keysym;
    for (Word hot : hotKeys) EXPECT_NE(code, hot) << std::hex << c.keysym;
  }
}

TEST(Keymap, UnknownKeysymsHaveNoCode) {
  EXPECT_EQ(platform::VirtualKeyFromKeysym(0), 0);
  EXPECT_EQ(platform::VirtualKeyFromKeysym(0x1008FF11), 0);  // XF86AudioLowerVolume
  EXPECT_EQ(platform::VirtualKeyFromKeysym(0x00E9), 0);      // eacute
}

TEST(Wheel, WholeNotchesAreCountedFromAccumulatedUnits) {
  platform::WheelAccumulator wheel;
  EXPECT_EQ(wheel.Add(60), 0);  // half a notch does nothing
  EXPECT_EQ(wheel.Add(60), 1);  // the second half completes it
  EXPECT_EQ(wheel.Add(360), 3);
  EXPECT_EQ(wheel.Add(-60), 0);
  EXPECT_EQ(wheel.Add(-60), -1);
  EXPECT_EQ(wheel.Add(-250), -2);  // 10 units stay pending
  EXPECT_EQ(wheel.Add(-110), -1);
  EXPECT_EQ(wheel.Add(60), 0);
  EXPECT_EQ(wheel.Add(-60), 0);  // back and forth cancels out
}

}  // namespace
