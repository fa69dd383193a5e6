// The Wayland backend's arithmetic of scales: buffer sizes as
// fractional-scale-v1 rounds them, buffers at the outputs' real pixels and
// no larger than GL draws, the outputs' parts of one client area at the
// largest scale (made smaller to fit GL), and surface points in client
// coordinates.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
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
      const Rect part = ClientPart(x, 0, width, 601, scale);
      EXPECT_EQ(part.x, right) << "scale " << scale << " at " << x;
      EXPECT_EQ(part.y, 0);
      EXPECT_EQ(part.height, ScaleLength(601, scale));
      right = part.x + part.width;
      x += width;
    }
    EXPECT_EQ(right, ScaleLength(x, scale)) << "scale " << scale;
    const Rect below = ClientPart(0, 601, 1023, 333, scale);
    EXPECT_EQ(below.y, ScaleLength(601, scale));
    EXPECT_EQ(below.y + below.height, ScaleLength(601 + 333, scale));
  }
}

TEST(WaylandScale, SurfacePointsInClientCoordinates) {
  // The second output's part at 1.5: logical 1024,0 800x600.
  const Rect part = ClientPart(1024, 0, 800, 600, 1.5);
  ASSERT_EQ(part.x, 1536);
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

TEST(WaylandScale, LengthsStayInRange) {
  EXPECT_EQ(ScaleLength(INT_MAX, 2.0), INT_MAX);
  EXPECT_EQ(ScaleLength(1 << 30, 4.0), INT_MAX);
  EXPECT_EQ(ScaleLength(32768, 0.5), 16384);
}

TEST(WaylandScale, OutputPixelsTurnWithTheTransform) {
  struct Case {
    std::int32_t transform;
    int width, height;
  };
  // normal, 90, 180, 270, flipped, flipped-90, flipped-180, flipped-270
  const Case cases[] = {{0, 1024, 768}, {1, 768, 1024}, {2, 1024, 768}, {3, 768, 1024},
                        {4, 1024, 768}, {5, 768, 1024}, {6, 1024, 768}, {7, 768, 1024}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    OutputPixels(1024, 768, c.transform, w, h);
    EXPECT_EQ(w, c.width) << "transform " << c.transform;
    EXPECT_EQ(h, c.height) << "transform " << c.transform;
  }
}

// The buffer of a full-screen surface, per output: what sway 1.7 tells
// (logical size, mode, scale rounded up to a whole one; no fractional
// scales), what kwin tells (a preferred scale), and outputs larger than GL
// draws (16384 on llvmpipe).
TEST(WaylandScale, BuffersHaveTheOutputsRealPixels) {
  struct Case {
    const char* what;
    int logicalWidth, logicalHeight, pixelWidth, pixelHeight, wholeScale;
    double preferred;
    bool viewporter;
    int width, height, bufferScale;
    bool viewport;
  };
  const Case cases[] = {
      {"scale 1", 1024, 768, 1024, 768, 1, 0, true, 1024, 768, 1, false},
      {"scale 2", 512, 384, 1024, 768, 2, 0, true, 1024, 768, 2, false},
      {"scale 2, no viewporter", 512, 384, 1024, 768, 2, 0, false, 1024, 768, 2, false},
      {"scale 0.5 (said 1)", 2048, 1536, 1024, 768, 1, 0, true, 1024, 768, 1, true},
      {"scale 1.5 (said 2)", 682, 512, 1024, 768, 2, 0, true, 1024, 768, 1, true},
      {"scale 3", 341, 256, 1024, 768, 3, 0, true, 1024, 768, 1, true},
      {"scale 3, no viewporter", 341, 256, 1024, 768, 3, 0, false, 1023, 768, 3, false},
      {"preferred 1.5", 1280, 720, 1920, 1080, 2, 1.5, true, 1920, 1080, 1, true},
      {"preferred 1.25, mode unknown", 800, 600, 0, 0, 2, 1.25, true, 1000, 750, 1, true},
      {"mode unknown", 800, 600, 0, 0, 2, 0, true, 1600, 1200, 2, false},
      {"16384x8192 at 0.5", 32768, 16384, 16384, 8192, 1, 0, true, 16384, 8192, 1, true},
      {"20000x1000", 20000, 1000, 20000, 1000, 1, 0, true, 16384, 819, 1, true},
      {"16385x600", 16385, 600, 16385, 600, 1, 0, true, 16384, 600, 1, true},
      {"1000x20000", 1000, 20000, 1000, 20000, 1, 0, true, 819, 16384, 1, true},
      {"10000x6000 at 2, no viewporter", 10000, 6000, 20000, 12000, 2, 0, false, 10000, 6000, 1,
       false},
      {"20000x1000, no viewporter", 20000, 1000, 20000, 1000, 1, 0, false, 16384, 1000, 1, false},
  };
  for (const Case& c : cases) {
    BufferInput in;
    in.width = c.logicalWidth;
    in.height = c.logicalHeight;
    in.logicalWidth = c.logicalWidth;
    in.logicalHeight = c.logicalHeight;
    in.pixelWidth = c.pixelWidth;
    in.pixelHeight = c.pixelHeight;
    in.wholeScale = c.wholeScale;
    in.preferred = c.preferred;
    in.viewporter = c.viewporter;
    in.largestWidth = in.largestHeight = 16384;
    const BufferPlan plan = PlanBuffer(in);
    EXPECT_EQ(plan.width, c.width) << c.what;
    EXPECT_EQ(plan.height, c.height) << c.what;
    EXPECT_EQ(plan.bufferScale, c.bufferScale) << c.what;
    EXPECT_EQ(plan.viewport, c.viewport) << c.what;
    // A buffer shown at a whole scale is that scale's multiple.
    if (!plan.viewport && plan.width < 16384 && plan.height < 16384) {
      EXPECT_EQ(plan.width % plan.bufferScale, 0) << c.what;
      EXPECT_EQ(plan.height % plan.bufferScale, 0) << c.what;
    }
  }
}

// A surface of another size than its output (a compositor that does not
// give a full-screen surface the whole output) keeps the output's ratio.
TEST(WaylandScale, OtherSurfaceSizesKeepTheOutputsRatio) {
  BufferInput in;
  in.width = 341;
  in.height = 200;
  in.logicalWidth = 682;
  in.logicalHeight = 512;
  in.pixelWidth = 1024;
  in.pixelHeight = 768;
  in.wholeScale = 2;
  in.viewporter = true;
  const BufferPlan plan = PlanBuffer(in);
  EXPECT_EQ(plan.width, 512);
  EXPECT_EQ(plan.height, 300);
  EXPECT_TRUE(plan.viewport);
}

// The client area fits in GL's largest, by one factor across and down.
TEST(WaylandScale, ClientScaleFitsGlsLargest) {
  struct Case {
    int width, height;
    double scaleX, scaleY;
    int clientWidth, clientHeight;
  };
  const Case cases[] = {
      {1024, 768, 1, 1, 1024, 768},              // fits: as it is
      {16384, 600, 1, 1, 16384, 600},            // just fits
      {16385, 600, 1, 1, 16384, 600},            // one pixel over
      {20000, 1000, 1, 1, 16384, 819},           // a wide output
      {18000, 600, 1, 1, 16384, 546},            // two 9000 x 600 side by side
      {19200, 1080, 1, 1, 16384, 922},           // five 3840 x 1080 in a row
      {600, 40000, 1, 1, 246, 16384},            // a tall column
      {32768, 16384, 0.5, 0.5, 16384, 8192},     // 16384 x 8192 at scale 0.5
      {32768, 16384, 1, 1, 16384, 8192},         // the same at scale 1
      {10000, 5000, 2, 2, 16384, 8192},          // a large scale
      {682, 512, 1024.0 / 682, 1.5, 1024, 768},  // per axis, exact
  };
  for (const Case& c : cases) {
    double sx = c.scaleX, sy = c.scaleY;
    ClientScale(c.width, c.height, 16384, 16384, sx, sy);
    EXPECT_EQ(ScaleLength(c.width, sx), c.clientWidth) << c.width << "x" << c.height;
    EXPECT_EQ(ScaleLength(c.height, sy), c.clientHeight) << c.width << "x" << c.height;
    EXPECT_LE(ScaleLength(c.width, sx), 16384);
    EXPECT_LE(ScaleLength(c.height, sy), 16384);
    // One factor: the picture keeps its shape.
    EXPECT_NEAR(sx / sy, c.scaleX / c.scaleY, 1e-9) << c.width << "x" << c.height;
  }
  // Widths that rounding could take one past the largest.
  for (int width = 16385; width < 16385 + 2000; width += 7) {
    double sx = 1.5, sy = 1.5;
    ClientScale(width, 3, 16384, 16384, sx, sy);
    EXPECT_LE(ScaleLength(width, sx), 16384) << width;
    EXPECT_GE(ScaleLength(width, sx), 16383) << width;
  }
}

// Each output of a bounding box wider than GL draws gets its own part of
// the smaller client area: parts tile it, each no wider than the client.
TEST(WaylandScale, PartsOfAClientAreaMadeToFit) {
  const int widths[] = {9000, 9000};
  double sx = 1, sy = 1;
  ClientScale(18000, 600, 16384, 16384, sx, sy);
  const Rect left = ClientPart(0, 0, widths[0], 600, sx, sy);
  const Rect right = ClientPart(widths[0], 0, widths[1], 600, sx, sy);
  EXPECT_EQ(left.x, 0);
  EXPECT_EQ(left.width, 8192);
  EXPECT_EQ(right.x, 8192);
  EXPECT_EQ(right.x + right.width, 16384);
  EXPECT_EQ(left.height, 546);
}

TEST(WaylandScale, PictureBytesNeverOverflow) {
  std::size_t bytes = 0;
  ASSERT_TRUE(PictureBytes(32768, 16384, 4, bytes));
  EXPECT_EQ(bytes, std::size_t{1} << 31);
  ASSERT_TRUE(PictureBytes(1024, 768, 3, bytes));
  EXPECT_EQ(bytes, std::size_t{1024} * 768 * 3);
  EXPECT_FALSE(PictureBytes(0, 768, 3, bytes));
  EXPECT_FALSE(PictureBytes(1024, -1, 3, bytes));
  // INT_MAX x INT_MAX x 4 is below 2^64 but above 2^32.
  EXPECT_EQ(PictureBytes(INT_MAX, INT_MAX, 4, bytes), sizeof(std::size_t) >= 8);
  EXPECT_FALSE(PictureBytes(INT_MAX, INT_MAX, INT_MAX, bytes));
}

}  // namespace
}  // namespace platform
