#include "platform/screen_layout.h"

#include <gtest/gtest.h>

#include "tests/print_rect.h"

namespace {

using platform::Rect;

// Side by side, as Xinerama lists two 1280x720 heads.
const std::vector<Rect> kTwin = {{0, 0, 1280, 720}, {1280, 0, 1280, 720}};
// A 1920x1080 primary with a smaller monitor to its left, bottoms aligned,
// and a third above the primary.
const std::vector<Rect> kThree = {
    {1280, 0, 1920, 1080}, {0, 56, 1280, 1024}, {1280, -900, 1600, 900}};

TEST(ScreenLayout, BoundingRectSpansEveryMonitor) {
  EXPECT_EQ(platform::BoundingRect(kTwin), (Rect{0, 0, 2560, 720}));
  EXPECT_EQ(platform::BoundingRect(kThree), (Rect{0, -900, 3200, 1980}));
  EXPECT_EQ(platform::BoundingRect({{10, 20, 30, 40}}), (Rect{10, 20, 30, 40}));
  EXPECT_EQ(platform::BoundingRect({}), Rect{});
}

TEST(ScreenLayout, OutermostMonitorsNameTheEdgesOfTheWholeArea) {
  const platform::SpanningMonitors twin = platform::OutermostMonitors(kTwin);
  EXPECT_EQ(twin.top, 0u);  // both share the top and bottom edges: the first
  EXPECT_EQ(twin.bottom, 0u);
  EXPECT_EQ(twin.left, 0u);
  EXPECT_EQ(twin.right, 1u);

  const platform::SpanningMonitors three = platform::OutermostMonitors(kThree);
  EXPECT_EQ(three.top, 2u);
  EXPECT_EQ(three.bottom, 0u);  // 0 and 1 both end at 1080: the first listed
  EXPECT_EQ(three.left, 1u);
  EXPECT_EQ(three.right, 0u);  // 3200 against the third's 2880

  // Mirrored outputs: the same rectangle twice.
  const platform::SpanningMonitors mirrored =
      platform::OutermostMonitors({{0, 0, 1024, 768}, {0, 0, 1024, 768}});
  EXPECT_EQ(mirrored.left, 0u);
  EXPECT_EQ(mirrored.right, 0u);
}

TEST(ScreenLayout, MonitorAtFindsThePointOrFallsBackToTheFirst) {
  struct Case {
    int x, y;
    std::size_t monitor;
  };
  const Case cases[] = {
      {0, 0, 0},      {1279, 719, 0}, {1280, 0, 1},
      {2559, 719, 1}, {2560, 100, 0},  // right of everything
      {-1, 0, 0},     {100, 720, 0},   // below everything
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MonitorAt(kTwin, c.x, c.y), c.monitor) << c.x << "," << c.y;
  }
  EXPECT_EQ(platform::MonitorAt(kThree, 1500, -1), 2u);
  EXPECT_EQ(platform::MonitorAt(kThree, 100, 40), 0u);  // above the left monitor: a gap
  EXPECT_EQ(platform::MonitorAt({}, 5, 5), 0u);
}

TEST(ScreenLayout, DialogsGoWhereThePointerIsIfTheOwnerShowsThere) {
  struct Case {
    const char* what;
    Rect owner;
    int px, py;
    std::size_t monitor;
  };
  const Case cases[] = {
      {"owner over both, pointer right", {0, 0, 2560, 720}, 2000, 300, 1},
      {"owner over both, pointer left", {0, 0, 2560, 720}, 100, 300, 0},
      {"owner on the left only, pointer right", {0, 0, 1280, 720}, 2000, 300, 0},
      {"owner on the right only, pointer left", {1280, 0, 1280, 720}, 100, 300, 1},
      {"owner mostly right", {1000, 0, 1560, 720}, 2000, 300, 1},
      {"owner mostly right, pointer left on it", {1000, 0, 1560, 720}, 1100, 300, 0},
      {"no owner, pointer right", {}, 2000, 300, 1},
      {"no owner, pointer off every monitor", {}, 3000, 300, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::DialogMonitor(kTwin, c.owner, c.px, c.py), c.monitor) << c.what;
  }
}

}  // namespace
