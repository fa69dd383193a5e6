#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "scene/gl_arithmetic.h"

namespace {

constexpr unsigned kRight = 1u << 0, kLeft = 1u << 1, kTop = 1u << 2, kBottom = 1u << 3,
                   kFar = 1u << 4, kNear = 1u << 5;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct SidesCase {
  const char* name;
  double clip[4];   // x, y, z, w
  double slack[4];  // error bounds of x, y, z, w
  unsigned sides;   // expected
};

class OutsideSidesTest : public ::testing::TestWithParam<SidesCase> {};

TEST_P(OutsideSidesTest, NamesTheSidesAPointIsBeyond) {
  const SidesCase& c = GetParam();
  EXPECT_EQ(OutsideSides(c.clip, c.slack), c.sides);
}

INSTANTIATE_TEST_SUITE_P(
    Points, OutsideSidesTest,
    ::testing::Values(SidesCase{"centre", {0, 0, 0, 1}, {0, 0, 0, 0}, 0},
                      SidesCase{"on every boundary", {1, -1, 1, 1}, {0, 0, 0, 0}, 0},
                      SidesCase{"right", {2, 0, 0, 1}, {0, 0, 0, 0}, kRight},
                      SidesCase{"left", {-2, 0, 0, 1}, {0, 0, 0, 0}, kLeft},
                      SidesCase{"top", {0, 2, 0, 1}, {0, 0, 0, 0}, kTop},
                      SidesCase{"bottom", {0, -2, 0, 1}, {0, 0, 0, 0}, kBottom},
                      SidesCase{"far", {0, 0, 2, 1}, {0, 0, 0, 0}, kFar},
                      SidesCase{"near", {0, 0, -2, 1}, {0, 0, 0, 0}, kNear},
                      SidesCase{"beyond a corner", {3, -3, 0, 2}, {0, 0, 0, 0}, kRight | kBottom},
                      // Just beyond, by less than GL's possible rounding of x and w
                      // together: it might be inside after all.
                      SidesCase{"right within slack", {1 + 1.5e-6, 0, 0, 1}, {1e-6, 0, 0, 1e-6}, 0},
                      SidesCase{
                          "right beyond slack", {1 + 2.5e-6, 0, 0, 1}, {1e-6, 0, 0, 1e-6}, kRight},
                      SidesCase{"near within slack", {0, 0, -1 - 1e-7, 1}, {0, 0, 1e-7, 1e-7}, 0},
                      // Behind the eye (w < 0) no point is inside any pair of planes.
                      SidesCase{"behind the eye",
                                {0, 0, 0, -1},
                                {0, 0, 0, 0},
                                kRight | kLeft | kTop | kBottom | kFar | kNear},
                      SidesCase{"at the eye", {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
                      // Not a number compares false: beyond no side it names.
                      SidesCase{"x not a number", {kNaN, 0, 0, 1}, {0, 0, 0, 0}, 0},
                      SidesCase{"w not a number", {5, 5, 5, kNaN}, {0, 0, 0, 0}, 0},
                      SidesCase{"infinitely right", {kInf, 0, 0, 1}, {0, 0, 0, 0}, kRight},
                      // An infinite term makes the slack infinite: nothing is sure.
                      SidesCase{"infinite slack", {kInf, 0, 0, 1}, {kInf, 0, 0, 0}, 0}),
    [](const ::testing::TestParamInfo<SidesCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace
