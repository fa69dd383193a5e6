// The Wayland backend's input rules that need no compositor: when a held
// key repeats, and what a wl_pointer.frame's wheel reports come to.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/keys.h"
#include "platform/wayland/key_repeat.h"
#include "platform/wayland/wheel.h"

namespace platform {
namespace {

TEST(NextRepeatAt, FollowsDelayAndRateWithoutDrift) {
  struct Case {
    std::int64_t press;
    int delay, rate;
    std::int64_t after, expected;
  };
  const Case cases[] = {
      {1000, 600, 25, 1000, 1600},                               // just pressed: the delay first
      {1000, 600, 25, 1599, 1600}, {1000, 600, 25, 1600, 1640},  // then every 40 ms
      {1000, 600, 25, 1639, 1640}, {1000, 600, 25, 1640, 1680},
      {1000, 600, 25, 5600, 5640},                      // 100 repeats on: still on the grid
      {0, 200, 3, 200, 533},                            // 1000 / 3 ms apart, rounded down...
      {0, 200, 3, 533, 866},                            // ...from the first, so no drift
      {0, 200, 3, 866, 1200},      {0, 0, 10, 0, 100},  // no delay: the first repeat one period on
      {0, 250, 1000, 250, 251},                         // the fastest rate, 1 ms apart
      {0, 600, 0, 0, -1},                               // rate 0: no repeat
      {0, 600, -5, 700, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextRepeatAt(c.press, c.delay, c.rate, c.after), c.expected)
        << "press " << c.press << " delay " << c.delay << " rate " << c.rate << " after "
        << c.after;
  }
}

wl_surface* const kSurface = reinterpret_cast<wl_surface*>(0x10);

TEST(KeyRepeat, RepeatsTheHeldKeyUntilReleased) {
  KeyRepeat r;
  r.SetRate(25, 600);
  r.Pressed(103, true, kSurface, 1000);
  ASSERT_TRUE(r.Active());
  EXPECT_EQ(r.key(), 103u);
  EXPECT_EQ(r.surface(), kSurface);
  EXPECT_EQ(r.MillisecondsToNext(1000), 600);
  EXPECT_FALSE(r.TakeDue(1599));
  EXPECT_TRUE(r.TakeDue(1600));
  EXPECT_FALSE(r.TakeDue(1600));  // one repeat per due time
  EXPECT_EQ(r.DueAt(), 1640);
  EXPECT_TRUE(r.TakeDue(1641));
  EXPECT_EQ(r.MillisecondsToNext(1641), 39);
  r.Released(30);  // another key's release changes nothing
  EXPECT_TRUE(r.Active());
  r.Released(103);
  EXPECT_FALSE(r.Active());
  EXPECT_FALSE(r.TakeDue(5000));
  EXPECT_EQ(r.MillisecondsToNext(5000), -1);
}

TEST(KeyRepeat, ABusyLoopGetsOneRepeatNotABunch) {
  KeyRepeat r;
  r.SetRate(25, 600);
  r.Pressed(103, true, kSurface, 0);
  EXPECT_TRUE(r.TakeDue(2000));  // 36 repeats fell due while busy
  EXPECT_FALSE(r.TakeDue(2000));
  EXPECT_EQ(r.DueAt(), 2040);  // and the grid goes on from now
  EXPECT_EQ(r.MillisecondsToNext(2100), 0);
}

TEST(KeyRepeat, TheNewestKeyRepeatsAndAKeyThatDoesNotStopsIt) {
  KeyRepeat r;
  r.SetRate(25, 600);
  r.Pressed(103, true, kSurface, 0);
  r.Pressed(108, true, kSurface, 700);
  EXPECT_EQ(r.key(), 108u);
  EXPECT_EQ(r.DueAt(), 1300);  // its own delay
  r.Released(103);             // the first key's release: the second repeats on
  EXPECT_TRUE(r.Active());
  r.Pressed(42, false, kSurface, 800);  // a key that does not repeat (Shift)
  EXPECT_FALSE(r.Active());
  r.Pressed(103, true, kSurface, 900);
  r.Stop();  // the focus leaves
  EXPECT_FALSE(r.Active());
  EXPECT_FALSE(r.TakeDue(10000));
}

TEST(KeyRepeat, RateAndDelayApplyFromTheNextPress) {
  KeyRepeat r;
  r.Pressed(103, true, kSurface, 0);  // the default: 25 a second after 600 ms
  EXPECT_EQ(r.DueAt(), 600);
  r.SetRate(50, 200);
  EXPECT_TRUE(r.TakeDue(600));
  EXPECT_EQ(r.DueAt(), 640);  // the held key keeps its own
  r.Pressed(103, true, kSurface, 1000);
  EXPECT_EQ(r.DueAt(), 1200);
  EXPECT_TRUE(r.TakeDue(1200));
  EXPECT_EQ(r.DueAt(), 1220);
  r.SetRate(0, 200);  // rate 0: keys do not repeat
  r.Pressed(103, true, kSurface, 2000);
  EXPECT_FALSE(r.Active());
  EXPECT_EQ(r.MillisecondsToNext(2000), -1);
}

TEST(WheelFrame, TheFinestReportWinsAndAwayFromTheUserIsPositive) {
  struct Case {
    const char* what;
    bool value120;
    int v120;
    bool discrete;
    int steps;
    bool value;
    double v;
    int expected;
  };
  const Case cases[] = {
      {"a notch away, value120", true, -120, true, -1, true, -15, WHEEL_DELTA},
      {"a notch towards, value120", true, 120, false, 0, true, 15, -WHEEL_DELTA},
      {"half a notch, value120", true, -60, false, 0, true, -7.5, 60},
      {"a notch away, discrete", false, 0, true, -1, true, -15, WHEEL_DELTA},
      {"two notches towards, discrete", false, 0, true, 2, true, 30, -2 * WHEEL_DELTA},
      {"continuous, a notch away", false, 0, false, 0, true, -15, WHEEL_DELTA},
      {"continuous, half a notch", false, 0, false, 0, true, -7.5, 60},
      {"continuous, a touchpad's bit", false, 0, false, 0, true, 1.0, -8},
      {"nothing", false, 0, false, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    WheelFrame f;
    if (c.value) f.AddValue(c.v);
    if (c.discrete) f.AddDiscrete(c.steps);
    if (c.value120) f.AddValue120(c.v120);
    EXPECT_EQ(f.Units(), c.expected) << c.what;
    EXPECT_EQ(f.Empty(), !c.value && !c.discrete && !c.value120) << c.what;
    f.Clear();
    EXPECT_TRUE(f.Empty());
    EXPECT_EQ(f.Units(), 0);
  }
}

TEST(WheelFrame, AFrameSumsItsReports) {
  WheelFrame f;
  f.AddValue120(-60);
  f.AddValue120(-60);
  f.AddValue(-7.5);
  f.AddValue(-7.5);
  EXPECT_EQ(f.Units(), WHEEL_DELTA);
}

}  // namespace
}  // namespace platform
