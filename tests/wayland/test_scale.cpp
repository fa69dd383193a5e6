// The Wayland backend's arithmetic of scales: buffer sizes as
// fractional-scale-v1 rounds them, the outputs' parts of one client area at
// the largest scale, and surface points in client coordinates.
#include <gtest/gtest.h>

#include <vector>

#include "platform/wayland/scale.h"

namespace platform {
namespace {

TEST(WaylandScale, PreferredScaleIsOver120) {
  EXPECT_DOUBLE_EQ(PreferredScale(120), 1.0);
  EXPECT_DOUBLE_EQ(PreferredScale(150), 1.25);
  EXPECT_DOUBLE_EQ(PreferredScale(180), 1.5);
  EXPECT_DOUBLE_EQ(PreferredScale(240), 2.0);
}

TEST(WaylandScale, LengthsRoundHalfAwayFromZero) {
  struct Case {
    int logical;
    double scale;
    int expected;
  };
  const Case cases[] = {
      {1024, 1.0, 1024}, {1024, 2.0, 2048}, {1024, 1.5, 1536}, {1023, 1.5, 1535},
      {1021, 1.5, 1532}, {800, 1.25, 1000}, {333, 1.75, 583},  {19, 1.5, 29},
      {1, 0.5, 1},       {1, 0.25, 1},      {0, 2.0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleLength(c.logical, c.scale), c.expected) << c.logical << " x " << c.scale;
  }
}

// Outputs side by side (and one below): whatever the scale, the parts
// neither overlap nor leave a gap, and together they span the client area.
TEST(WaylandScale, PartsTileTheClientArea) {
  const std::vector<int> widths = {1023, 801, 7, 1280};
  for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
    int x = 0;
    int right = 0;
    for (const int width : widths) {
      const ClientRect part = ClientPart(x, 0, width, 601, scale);
      EXPECT_EQ(part.left, right) << "scale " << scale << " at " << x;
      EXPECT_EQ(part.top, 0);
      EXPECT_EQ(part.height, ScaleLength(601, scale));
      right = part.left + part.width;
      x += width;
    }
    EXPECT_EQ(right, ScaleLength(x, scale)) << "scale " << scale;
    const ClientRect below = ClientPart(0, 601, 1023, 333, scale);
    EXPECT_EQ(below.top, ScaleLength(601, scale));
    EXPECT_EQ(below.top + below.height, ScaleLength(601 + 333, scale));
  }
}

TEST(WaylandScale, SurfacePointsInClientCoordinates) {
  // The second output's part at 1.5: logical 1024,0 800x600.
  const ClientRect part = ClientPart(1024, 0, 800, 600, 1.5);
  ASSERT_EQ(part.left, 1536);
  ASSERT_EQ(part.width, 1200);
  struct Case {
    double x, y;
    int clientX, clientY;
  };
  const Case cases[] = {
      {0, 0, 1536, 0},
      {10.5, 3.2, 1536 + 15, 4},
      {0.6, 0.7, 1536, 1},
      {799.9, 599.9, 1536 + 1199, 899},  // the last pixel, not past it
      {-3, -1, 1536, 0},                 // outside: clamped to the part
      {900, 700, 1536 + 1199, 899},
  };
  for (const Case& c : cases) {
    int x = -1, y = -1;
    SurfaceToClient(part, 1.5, c.x, c.y, x, y);
    EXPECT_EQ(x, c.clientX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.clientY) << c.x << "," << c.y;
  }
  // At scale 1, a point is its pixel plus the part's place.
  int x = 0, y = 0;
  SurfaceToClient(ClientPart(1024, 0, 800, 600, 1.0), 1.0, 12.9, 7.0, x, y);
  EXPECT_EQ(x, 1036);
  EXPECT_EQ(y, 7);
}

}  // namespace
}  // namespace platform
