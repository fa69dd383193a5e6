#include "scene/frame_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct MeterCase {
  const char* name;
  std::uint32_t start;               // fpsStart, ms
  std::vector<std::uint32_t> ticks;  // one frame shown at each
  float fps;                         // expected afterwards
  std::int32_t frameCount;           // expected afterwards
};

class FrameMeterTest : public ::testing::TestWithParam<MeterCase> {};

TEST_P(FrameMeterTest, CountsFramesPerClosedWindow) {
  const MeterCase& c = GetParam();
  std::int32_t frameTick = 0, frameCount = 0;
  auto fpsStart = static_cast<std::int32_t>(c.start);
  float fps = 0;
  for (std::uint32_t tick : c.ticks) CountFrame(frameTick, frameCount, fpsStart, fps, tick);
  EXPECT_FLOAT_EQ(fps, c.fps);
  EXPECT_EQ(frameCount, c.frameCount);
  EXPECT_EQ(static_cast<std::uint32_t>(frameTick), c.ticks.back());
}

INSTANTIATE_TEST_SUITE_P(Ticks, FrameMeterTest,
                         ::testing::Values(
                             // Exactly 1000 ms does not close the window; 1001 ms does.
                             MeterCase{"at1000", 5000, {5500, 6000}, 0.0f, 2},
                             MeterCase{"at1001", 5000, {5500, 6001}, 2 * 1000 / 1001.0f, 0},
                             // One frame after a ten-second pause.
                             MeterCase{"longPause", 100, {10100}, 0.1f, 0},
                             // 64 frames in 1001 ms: 63.936065673828125 as a single.
                             MeterCase{"sixtyFour", 0,
                                       [] {
                                         std::vector<std::uint32_t> t(63, 500);
                                         t.push_back(1001);
                                         return t;
                                       }(),
                                       63.936065673828125f, 0},
                             // The tick counter wraps: the difference is still 1101 ms.
                             MeterCase{
                                 "wraps", 0xFFFFFF00u, {0xFFFFFFF0u, 1001u}, 2 * 1000 / 1257.0f, 0},
                             // A window starting after the frame's tick (clock seen going back)
                             // gives a negative difference and never closes.
                             MeterCase{"negative", 10000, {5000}, 0.0f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameMeter, NewWindowStartsAtTheClosingFrame) {
  std::int32_t frameTick = 0, frameCount = 0, fpsStart = 0;
  float fps = 0;
  CountFrame(frameTick, frameCount, fpsStart, fps, 2000);  // closes 0..2000
  EXPECT_EQ(fpsStart, 2000);
  EXPECT_FLOAT_EQ(fps, 0.5f);
  for (std::uint32_t t = 2100; t <= 3000; t += 100)
    CountFrame(frameTick, frameCount, fpsStart, fps, t);
  EXPECT_FLOAT_EQ(fps, 0.5f);  // 3000 - 2000 is not more than a second
  CountFrame(frameTick, frameCount, fpsStart, fps, 3002);
  EXPECT_FLOAT_EQ(fps, 11 * 1000 / 1002.0f);
}

TEST(FrameMeter, FrameTimesThousandWrapsAsThirtyTwoBits) {
  // 2,200,000 frames times 1000 exceeds 2^31 and wraps negative.
  std::int32_t frameTick = 0, frameCount = 2199999, fpsStart = 0;
  float fps = 0;
  CountFrame(frameTick, frameCount, fpsStart, fps, 2000);
  const auto wrapped = static_cast<std::int32_t>(2200000u * 1000u);
  EXPECT_FLOAT_EQ(fps, static_cast<float>(wrapped / 2000.0));
}

}  // namespace
