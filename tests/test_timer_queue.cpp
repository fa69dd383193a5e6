// The forms' timers as the X11 loop runs them, on a clock the test sets:
// fixed intervals, each timer once a round, and a late tick never made up.
#include "platform/timer_queue.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct TimerQueueTest : ::testing::Test {
  std::uint64_t now = 1000;  // ms
  platform::TimerQueue queue{[this] { return now; }};
  TTimer timer;
  int ticks = 0;

  void SetUp() override {
    timer.SetInterval(12);
    timer.OnTimer = [this](TObject*) { ++ticks; };
    queue.Restart(&timer);
  }
};

TEST_F(TimerQueueTest, TicksEveryInterval) {
  EXPECT_EQ(queue.MillisecondsToNext(), 12);
  now = 1011;
  EXPECT_FALSE(queue.RunDue());
  EXPECT_EQ(queue.MillisecondsToNext(), 1);
  now = 1012;
  EXPECT_TRUE(queue.RunDue());
  EXPECT_FALSE(queue.RunDue());
  EXPECT_EQ(queue.MillisecondsToNext(), 12);
  // A tick taken late counts the next interval from when it was taken.
  now = 1030;
  EXPECT_TRUE(queue.RunDue());
  EXPECT_EQ(queue.MillisecondsToNext(), 12);
  EXPECT_EQ(ticks, 2);
}

TEST_F(TimerQueueTest, MakesNoTicksUpAfterAPause) {
  // As after SIGSTOP and SIGCONT, 5 s late: one tick, then a whole interval.
  now = 6000;
  for (int i = 0; i < 100; ++i) queue.RunDue();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(queue.MillisecondsToNext(), 12);
  now = 6011;
  EXPECT_FALSE(queue.RunDue());
  now = 6012;
  EXPECT_TRUE(queue.RunDue());
  EXPECT_EQ(ticks, 2);
}

TEST_F(TimerQueueTest, StoppedTimerNeitherTicksNorWaits) {
  timer.SetEnabled(false);
  now = 2000;
  EXPECT_FALSE(queue.RunDue());
  EXPECT_EQ(queue.MillisecondsToNext(), -1);
  EXPECT_EQ(ticks, 0);
}

}  // namespace
