// The savers' settings as a command line gives them, the saver's turning on
// a clock the test sets, and the frame-rate text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/saver.h"
#include "app/saver_fps.h"
#include "app/saver_motion.h"
#include "app/saver_settings.h"

namespace {

// Puts a program name in front, since argument 0 of a command line is not an option. The list is
// taken by value, so a table row's own list stays as it is. No null pointer follows the last
// argument, as one would in main, so the parser has to go by the count alone.
SaverOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "vellumrig-saver");
  return ParseSaverOptions(static_cast<int>(args.size()), args.data(), nullptr);
}

TEST(SaverSettings, DefaultsAreTheProgramsView) {
  const SaverOptions o = Parse({});
  ASSERT_TRUE(o.error.empty());
  EXPECT_EQ(o.settings.speed, 1);
  EXPECT_EQ(o.settings.cubes, 21);
  // Both 0.03125 (1/32) and 2.75 are exact in binary, so comparing for equality needs no
  // tolerance.
  EXPECT_EQ(o.settings.size, 0.03125f);
  EXPECT_EQ(o.settings.vNear, 2.75f);
  EXPECT_FALSE(o.settings.depth);
  EXPECT_TRUE(o.settings.light);
  EXPECT_FALSE(o.settings.fps);
  EXPECT_EQ(o.settings.delayUs, 30000);
  EXPECT_TRUE(o.notes.empty());
  // 21 cubes a side is the program's lattice extent of 20.
  EXPECT_EQ(SaverGridCount(o.settings.cubes), 20);
}

// What one setting on the command line leaves in the settings.
struct SettingCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters and digits.
  const char* name;
  // Without the program name, which Parse adds.
  std::vector<const char*> args;
  const char* field;  // delay, speed, cubes, size, near, depth, light, fps
  double value;       // expected, 1/0 for switches
  const char* note;   // the note's text, or "" for none
};

// Brings a setting of whatever type to double, so that one table column can hold the expected
// value for numbers and switches alike. The comparison is exact: a speed of 0.01 matches the
// table's 0.01 only if it was never narrowed to float. For a field that is a float, a row must
// expect a value exact in binary, such as 0.125 or 8.5.
double Field(const SaverSettings& s, const std::string& field) {
  if (field == "delay") return s.delayUs;
  if (field == "speed") return s.speed;
  if (field == "cubes") return s.cubes;
  if (field == "size") return s.size;
  if (field == "near") return s.vNear;
  if (field == "depth") return s.depth;
  if (field == "light") return s.light;
  if (field == "fps") return s.fps;
  // A mistyped field name has to fail here, because the 0 returned below would otherwise match a
  // row that expects 0. ADD_FAILURE is used because FAIL returns without a value and would not
  // compile in a function that returns double.
  ADD_FAILURE() << "no field " << field;
  return 0;
}

class SaverSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(SaverSettingTest, ReadsAndClamps) {
  const SettingCase& c = GetParam();
  // A value out of range is not an error: it is pulled to the nearest limit and a note says so,
  // hence the check that the error is empty even for such rows.
  const SaverOptions o = Parse(c.args);
  ASSERT_TRUE(o.error.empty()) << o.error;
  EXPECT_EQ(Field(o.settings, c.field), c.value);
  if (*c.note == '\0') {
    // The message is evaluated only when the check fails, which is when there is a first note to
    // show.
    EXPECT_TRUE(o.notes.empty()) << o.notes.front();
  } else {
    // Stops the test on any other count, since the next line reads element 0. It also holds a
    // clamped value to a single note.
    ASSERT_EQ(o.notes.size(), 1u);
    EXPECT_EQ(o.notes[0], c.note);
  }
}

// A note repeats the option and the value as they were typed, with one dash or two. Numbers too
// large or too small for their type count as out of range, not as unreadable: 1e999 gives the
// upper limit 5 and 1e-999 the lower limit 0.01. An even number of cubes goes up to the next odd
// one, which stays in range because the limit 41 is odd: 40 becomes 41. For 42 the limit applies
// and only the range is noted, not the evenness.
INSTANTIATE_TEST_SUITE_P(
    Settings, SaverSettingTest,
    ::testing::Values(
        SettingCase{"delay", {"--delay", "20000"}, "delay", 20000, ""},
        SettingCase{"delayOneDash", {"-delay", "0"}, "delay", 0, ""},
        SettingCase{"delayPlus", {"--delay", "+5"}, "delay", 5, ""},
        SettingCase{"delayHigh",
                    {"--delay", "250000"},
                    "delay",
                    100000,
                    "--delay 250000 is out of range (0 to 100000): using 100000"},
        SettingCase{"delayNegative",
                    {"-delay", "-1"},
                    "delay",
                    0,
                    "-delay -1 is out of range (0 to 100000): using 0"},
        SettingCase{"delayBeyond64Bits",
                    {"--delay", "99999999999999999999999"},
                    "delay",
                    100000,
                    "--delay 99999999999999999999999 is out of range (0 to 100000): using 100000"},
        SettingCase{"speed", {"--speed", "2"}, "speed", 2, ""},
        SettingCase{"speedFraction", {"-speed", "0.5"}, "speed", 0.5, ""},
        SettingCase{"speedExponent", {"--speed", "25e-1"}, "speed", 2.5, ""},
        SettingCase{"speedHigh",
                    {"--speed", "9"},
                    "speed",
                    5,
                    "--speed 9 is out of range (0.01 to 5): using 5"},
        SettingCase{"speedZero",
                    {"--speed", "0"},
                    "speed",
                    0.01,
                    "--speed 0 is out of range (0.01 to 5): using 0.01"},
        SettingCase{"speedHuge",
                    {"--speed", "1e999"},
                    "speed",
                    5,
                    "--speed 1e999 is out of range (0.01 to 5): using 5"},
        SettingCase{"speedTiny",
                    {"--speed", "1e-999"},
                    "speed",
                    0.01,
                    "--speed 1e-999 is out of range (0.01 to 5): using 0.01"},
        SettingCase{"cubes", {"--cubes", "5"}, "cubes", 5, ""},
        SettingCase{"cubesOne", {"-cubes", "1"}, "cubes", 1, ""},
        SettingCase{"cubesLargest", {"--cubes", "41"}, "cubes", 41, ""},
        SettingCase{"cubesEven", {"--cubes", "4"}, "cubes", 5, "--cubes 4 is even: using 5"},
        SettingCase{"cubesEvenTop", {"--cubes", "40"}, "cubes", 41, "--cubes 40 is even: using 41"},
        SettingCase{"cubesHigh",
                    {"--cubes", "42"},
                    "cubes",
                    41,
                    "--cubes 42 is out of range (1 to 41): using 41"},
        SettingCase{"cubesZero",
                    {"--cubes", "0"},
                    "cubes",
                    1,
                    "--cubes 0 is out of range (1 to 41): using 1"},
        SettingCase{"size", {"--size", "0.125"}, "size", 0.125, ""},
        SettingCase{"sizeSmallest", {"--size", "0.00390625"}, "size", 1.0 / 256, ""},
        SettingCase{"sizeHigh",
                    {"--size", "2"},
                    "size",
                    1,
                    "--size 2 is out of range (0.00390625 to 1): using 1"},
        SettingCase{"sizeNegative",
                    {"-size", "-0.5"},
                    "size",
                    1.0 / 256,
                    "-size -0.5 is out of range (0.00390625 to 1): using 0.00390625"},
        SettingCase{"near", {"--near", "4"}, "near", 4, ""},
        SettingCase{"nearLow",
                    {"--near", "0.1"},
                    "near",
                    0.25,
                    "--near 0.1 is out of range (0.25 to 8.5): using 0.25"},
        SettingCase{"nearHigh",
                    {"--near", "10"},
                    "near",
                    8.5,
                    "--near 10 is out of range (0.25 to 8.5): using 8.5"},
        SettingCase{"depth", {"--depth"}, "depth", 1, ""},
        SettingCase{"noDepth", {"--depth", "-no-depth"}, "depth", 0, ""},
        SettingCase{"noLight", {"--no-light"}, "light", 0, ""},
        SettingCase{"lightAgain", {"-no-light", "--light"}, "light", 1, ""},
        SettingCase{"fps", {"-fps"}, "fps", 1, ""},
        SettingCase{"noFps", {"--fps", "--no-fps"}, "fps", 0, ""},
        // Of an option given twice the last counts.
        SettingCase{"lastCounts", {"--speed", "3", "--speed", "0.25"}, "speed", 0.25, ""}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

// A command line the saver refuses, with the reason it gives.
struct RefusedCase {
  const char* name;
  std::vector<const char*> args;
  // The whole text, compared exactly, with the option spelt as it was typed.
  const char* error;
};

class SaverRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// Only the reason is checked; what the settings hold after a refusal is left open.
TEST_P(SaverRefusedTest, GivesTheReason) {
  const RefusedCase& c = GetParam();
  EXPECT_EQ(Parse(c.args).error, c.error);
}

// The whole text of a value must be a plain decimal number. Several rows are forms that the C
// library's strtod would take, at least in part: a leading blank, "nan", "inf", "0x2" and "2x". A
// switch takes no value, so in "--depth on" the word "on" is read as an argument of its own and
// refused. Names must match in full, after one or two dashes but not three.
INSTANTIATE_TEST_SUITE_P(
    Refused, SaverRefusedTest,
    ::testing::Values(
        RefusedCase{"speedMissing", {"--speed"}, "--speed needs a value"},
        RefusedCase{"speedWord", {"--speed", "fast"}, "not a number for --speed: \"fast\""},
        RefusedCase{"speedTrailing", {"-speed", "2x"}, "not a number for -speed: \"2x\""},
        RefusedCase{"speedEmpty", {"--speed", ""}, "not a number for --speed: \"\""},
        RefusedCase{"speedComma", {"--speed", "0,5"}, "not a number for --speed: \"0,5\""},
        RefusedCase{"speedSpace", {"--speed", " 2"}, "not a number for --speed: \" 2\""},
        RefusedCase{"speedNan", {"--speed", "nan"}, "not a number for --speed: \"nan\""},
        RefusedCase{"speedInf", {"--speed", "inf"}, "not a number for --speed: \"inf\""},
        RefusedCase{"speedHex", {"--speed", "0x2"}, "not a number for --speed: \"0x2\""},
        RefusedCase{"speedSigns", {"--speed", "+-2"}, "not a number for --speed: \"+-2\""},
        RefusedCase{"nearMissing", {"--root", "-near"}, "-near needs a value"},
        RefusedCase{"cubesFraction", {"--cubes", "5.5"}, "not a whole number for --cubes: \"5.5\""},
        RefusedCase{"delayWord", {"--delay", "soon"}, "not a whole number for --delay: \"soon\""},
        RefusedCase{"delayMissing", {"-delay"}, "-delay needs a value"},
        RefusedCase{"switchWithValue", {"--depth", "on"}, "unknown argument \"on\""},
        RefusedCase{"unknown", {"--speedy", "2"}, "unknown argument \"--speedy\""},
        RefusedCase{"bareDashes", {"--"}, "unknown argument \"--\""},
        RefusedCase{"tripleDash", {"---speed", "2"}, "unknown argument \"---speed\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(SaverSettings, SettingsAndTheWindowTogether) {
  // Called directly and not through Parse, so this list carries its own program name. Both -root
  // and -window-id are given, and the window, which comes later, is the target expected. Its
  // number may be hexadecimal (0x42 is 66), unlike the values of the settings.
  std::vector<const char*> args = {
      "vellumrig-saver", "-root", "-delay", "10000", "-cubes", "7", "-fps", "-window-id", "0x42"};
  const SaverOptions o = ParseSaverOptions(static_cast<int>(args.size()), args.data(), nullptr);
  ASSERT_TRUE(o.error.empty()) << o.error;
  EXPECT_EQ(o.target.kind, platform::SaverTarget::kWindow);
  EXPECT_EQ(o.target.window, 0x42u);
  EXPECT_EQ(o.settings.delayUs, 10000);
  EXPECT_EQ(o.settings.cubes, 7);
  EXPECT_TRUE(o.settings.fps);
}

TEST(SaverSettings, UsageListsEveryOption) {
  for (const char* option :
       {"--delay", "--speed", "--cubes", "--size", "--near", "--depth", "--no-depth", "--light",
        "--no-light", "--fps", "--root", "--window-id"}) {
    // A plain text search is enough: "--light" does not occur inside "--no-light", nor "--depth"
    // inside "--no-depth", so neither form can stand in for the other.
    EXPECT_NE(kSaverUsage.find(option), std::string::npos) << option;
  }
}

TEST(SaverSettings, CubesGiveTheLatticeExtent) {
  // The extent's half, rounded, is the steps on each side: 2 n + 1 cubes.
  for (std::int32_t cubes = kSaverCubesMin; cubes <= kSaverCubesMax; cubes += 2) {
    // Dividing by 2.0 keeps the half of an odd extent, and nearbyint, in the default rounding
    // mode, takes a half to the even neighbour: an extent of 3 would give 1.5, so 2 steps and 5
    // cubes. For the default 21 cubes the extent is 20, so n is 10 and 2 * 10 + 1 is 21 again.
    const std::int32_t n = static_cast<std::int32_t>(std::nearbyint(SaverGridCount(cubes) / 2.0));
    EXPECT_EQ(2 * n + 1, cubes);
  }
}

TEST(SaverSettings, TimerIntervalIsTheDelayInWholeMilliseconds) {
  // Microseconds are rounded to the nearest millisecond, so 1499 gives 1 and 1500 gives 2, but the
  // result never falls below 1: delays of 0 and 400 both give 1.
  const std::pair<std::int32_t, std::uint32_t> cases[] = {{0, 1},    {400, 1},    {1499, 1},
                                                          {1500, 2}, {12000, 12}, {100000, 100}};
  for (const auto& [delay, ms] : cases) EXPECT_EQ(SaverTimerIntervalMs(delay), ms) << delay;
}

// --- motion -------------------------------------------------------------------

TEST(SaverMotion, AtSpeedOneEveryTwelveMillisecondsIsTheProgramsTick) {
  // The program's angles after k ticks from 70 and 30, wrapping as it does.
  float programY = 70, programX = 30;
  // Not zero, so that the test also shows that time is counted from the start given to the
  // constructor.
  const std::uint32_t start = 5000;
  SaverMotion motion(1, 70, 30, start);
  // 800 ticks take both angles through the wrap twice. The first is at tick 291 for Y (70 + 291 is
  // 361, so 0) and at tick 331 for X. As 360 itself is still shown, a cycle has 361 steps, not
  // 360.
  for (int k = 1; k <= 800; ++k) {
    programY += 1;
    programX += 1;
    if (programY > 360) programY = 0;
    if (programX > 360) programX = 0;
    motion.MoveTo(start + 12u * static_cast<std::uint32_t>(k));
    ASSERT_EQ(motion.AngleY(), programY) << "tick " << k;
    ASSERT_EQ(motion.AngleX(), programX) << "tick " << k;
  }
}

TEST(SaverMotion, FollowsTheClockNotTheFrames) {
  // The same time in one step, in many and in uneven ones: the same angles.
  SaverMotion once(2.5, 70, 30, 0), often(2.5, 70, 30, 0), uneven(2.5, 70, 30, 0);
  once.MoveTo(3000);
  for (std::uint32_t t = 1; t <= 3000; ++t) often.MoveTo(t);
  for (std::uint32_t t : {7u, 500u, 501u, 2999u, 3000u}) uneven.MoveTo(t);
  // 3000 ms at 2.5 / 12 ms is 625 steps: 70 + 625 is 695, 334 in a cycle of 361.
  EXPECT_FLOAT_EQ(once.AngleY(), 334);
  // 30 + 625 is 655, less one cycle of 361.
  EXPECT_FLOAT_EQ(once.AngleX(), 294);
  // Equal to the last bit, not just close. One millisecond is 2.5 / 12 of a step, which has no
  // exact binary form, so rounding errors that pile up over 3000 calls could break this.
  EXPECT_EQ(often.AngleY(), once.AngleY());
  EXPECT_EQ(uneven.AngleY(), once.AngleY());
  EXPECT_EQ(uneven.AngleX(), once.AngleX());
}

TEST(SaverMotion, SpeedScalesTheTurn) {
  // 1200 ms are 100 steps at speed 1, 1 step at 0.01 and 500 at 5, where 570 is past the cycle's
  // end and becomes 209.
  const std::pair<double, float> cases[] = {{1, 70 + 100}, {0.01, 70 + 1}, {5, 70 + 500 - 361}};
  for (const auto& [speed, angle] : cases) {
    SaverMotion motion(speed, 70, 30, 0);
    motion.MoveTo(1200);
    EXPECT_FLOAT_EQ(motion.AngleY(), angle) << speed;
  }
}

TEST(SaverMotion, TurnsInFractionsOfAStep) {
  SaverMotion motion(1, 70, 30, 0);
  motion.MoveTo(6);
  EXPECT_FLOAT_EQ(motion.AngleY(), 70.5f);
  EXPECT_FLOAT_EQ(motion.AngleX(), 30.5f);
}

TEST(SaverMotion, KeepsTimeAcrossTheTickCountersWrap) {
  // The difference has to be taken in unsigned 32-bit arithmetic: 12 - 0xFFFFFFF4 is 24 ms, two
  // steps, so 70 becomes 72.
  SaverMotion motion(1, 70, 30, 0xFFFFFFF4u);  // 12 ms before the wrap
  motion.MoveTo(12);
  EXPECT_EQ(motion.AngleY(), 72);
}

TEST(SaverMotion, StaysWithinACycleOverDays) {
  SaverMotion motion(5, 70, 30, 0);
  for (int hour = 1; hour <= 24 * 40; ++hour) {
    // Each call jumps an hour, which at speed 5 is 1,500,000 steps or over 4000 cycles, so taking
    // off 361 once would not be enough. The last time, 960 hours, is 3,456,000,000 ms: beyond a
    // signed 32-bit number, which hour 597 already exceeds, yet short of the counter's wrap.
    motion.MoveTo(static_cast<std::uint32_t>(hour) * 3600000u);
    ASSERT_GE(motion.AngleY(), 0);
    ASSERT_LT(motion.AngleY(), 361);
  }
}

// --- the frame rate's text ------------------------------------------------------

TEST(SaverFps, TextHasOneDecimal) {
  EXPECT_EQ(SaverFpsText(0), "FPS: 0.0");
  // With the next line this shows rounding to the nearest tenth, not cutting off: 24.94 goes down
  // and 144.06 goes up.
  EXPECT_EQ(SaverFpsText(24.94f), "FPS: 24.9");
  EXPECT_EQ(SaverFpsText(144.06f), "FPS: 144.1");
}

TEST(SaverFps, EveryCharacterOfTheTextHasAGlyphAndTheTextFitsItsBox) {
  // The number supplies the digits 1 to 8 and the added character the 9, beside the letters,
  // colon, blank and point. The digit 0 is looked up in the loop over all digits below.
  const std::string text = SaverFpsText(1234567.8f) + "9";
  int columns = 0, rows = 0;
  SaverFpsBox(text, columns, rows);
  std::set<std::pair<int, int>> lit;
  // Calls back with the column and row of the pixels to light; each must leave the padding free on
  // all four sides of the box.
  ForEachFpsPixel(text, [&](int column, int row) {
    EXPECT_GE(column, kFpsPadding);
    EXPECT_LT(column, columns - kFpsPadding);
    EXPECT_GE(row, kFpsPadding);
    EXPECT_LT(row, rows - kFpsPadding);
    lit.insert({column, row});
  });
  // Null means that a character has no glyph. The blank in the text needs one too.
  for (char c : text) EXPECT_NE(SaverFpsGlyph(c), nullptr) << c;
  // Digits differ from one another.
  std::set<std::vector<unsigned char>> digits;
  for (char c = '0'; c <= '9'; ++c) {
    // Copies the glyph's bytes, so that the set compares shapes and not pointers; two digits drawn
    // alike would leave fewer than ten entries.
    digits.insert(std::vector<unsigned char>(SaverFpsGlyph(c), SaverFpsGlyph(c) + kFpsGlyphHeight));
  }
  EXPECT_EQ(digits.size(), 10u);
  // Without this, the bounds checks above would pass if the callback were never called.
  EXPECT_FALSE(lit.empty());
}

TEST(SaverFps, ScaleGrowsWithThePicture) {
  // Even a picture this small gets a scale of 1, not 0, which would leave no text to see.
  EXPECT_EQ(SaverFpsScale(200, 150), 1);
  EXPECT_EQ(SaverFpsScale(1024, 768), 2);
  EXPECT_EQ(SaverFpsScale(1920, 1080), 4);
}

}  // namespace
