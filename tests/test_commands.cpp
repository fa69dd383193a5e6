/*
 * Pins down the timer-interval arithmetic, the help text and the status strings by calling the
 * functions with plain values; no window is needed. Halving and doubling are also run in chains,
 * each result feeding the next call, to show where they settle. Texts are compared exactly, so a
 * change of wording or number format fails here.
 */
#include "controls/commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Records each result and feeds it back in, so the list starts with the first halving, not with
// `from` itself.
std::vector<std::uint32_t> Halvings(std::uint32_t from, int steps) {
  std::vector<std::uint32_t> seen;
  for (int i = 0; i < steps; ++i) seen.push_back(from = HalvedInterval(from));
  return seen;
}

TEST(Interval, HalvingRoundsToEvenAndNeverDropsBelowOne) {
  // 3 halves to 1.5, which rounds to the even 2; 1 halves to 0.5, which would round to 0 and is
  // raised to 1.
  EXPECT_EQ(Halvings(12, 5), (std::vector<std::uint32_t>{6, 3, 2, 1, 1}));
  EXPECT_EQ(HalvedInterval(5), 2u);  // 2.5 rounds to the even 2
  EXPECT_EQ(HalvedInterval(7), 4u);  // 3.5 rounds to the even 4
  EXPECT_EQ(HalvedInterval(0), 1u);
  EXPECT_EQ(HalvedInterval(UINT32_MAX), 2147483648u);
}

TEST(Interval, DoublingStopsBeforeLeavingThirtyTwoBits) {
  EXPECT_EQ(DoubledInterval(12), 24u);
  EXPECT_EQ(DoubledInterval(2147483647u), 4294967294u);
  // One more doubling would wrap to a short interval (or 0: no ticks at all).
  EXPECT_EQ(DoubledInterval(2147483648u), 2147483648u);
  EXPECT_EQ(DoubledInterval(3000000000u), 3000000000u);
  EXPECT_EQ(DoubledInterval(4294967294u), 4294967294u);
  EXPECT_EQ(DoubledInterval(UINT32_MAX), UINT32_MAX);
  std::uint32_t interval = 12;
  // 28 doublings reach 3221225472; another would pass 2^32, so the remaining 12 rounds change
  // nothing.
  for (int i = 0; i < 40; ++i) interval = DoubledInterval(interval);
  EXPECT_EQ(interval, 12u << 28);  // the largest double of 12 that fits
}

TEST(HelpText, HasFifteenCrLfLinesAndFourHundredTwoCharacters) {
  const std::string& text = HelpText();
  EXPECT_EQ(text.size(), 402u);
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) {
    lines.push_back(text.substr(from, at - from));
  }
  // No CR LF follows the last line, so the loop leaves it over: 14 separators make 15 lines.
  lines.push_back(text.substr(from));
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "H O T   K E Y S:");
  EXPECT_EQ(lines[5], "5 - decrease speef of rolling in twice");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[12], "Hold right mouse button for roll up cubes");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[14], "Esc - close application");
  EXPECT_EQ(text.find('\n', 0) - 1, text.find('\r'));  // no bare line feeds
}

TEST(StatusTexts, ReadAsTheStatusDisplayShowsThem) {
  EXPECT_EQ(StatusTitle(false, 0.03125f, 2.75f), "depthOn = false | size = 0.03125 | vNear = 2.75");
  EXPECT_EQ(StatusTitle(true, 0.03125f, 3.0f), "depthOn = true | size = 0.03125 | vNear = 3");
  EXPECT_EQ(StatusTitle(false, std::ldexp(1.0f, -19), 0.25f),
            "depthOn = false | size = 1.9073486328125E-6 | vNear = 0.25");
  EXPECT_EQ(StatusTitle(false, INFINITY, 12.5f), "depthOn = false | size = INF | vNear = 12.5");
  EXPECT_EQ(FpsText(0), "FPS = 0");
  // The quotient is a float, so the text shows that float's value to 15 significant digits, not
  // the exact 63.936063...
  EXPECT_EQ(FpsText(64 * 1000 / 1001.0f), "FPS = 63.9360656738281");
  EXPECT_EQ(TimerText(true, 12), "Timer is On : 12 msec");
  EXPECT_EQ(TimerText(false, 12), "Timer is Off : 12 msec");
  EXPECT_EQ(TimerText(true, 4294967295u), "Timer is On : 4294967295 msec");
}

}  // namespace
