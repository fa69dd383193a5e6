// The Windows saver's settings as its registry values and its settings
// dialog's controls hold them (app/scr_settings.h).
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>

#include "app/scr_settings.h"

namespace {

// Every setting as a double (switches 1 or 0), in ScrSetting's order.
std::array<double, kScrSettingCount> Values(const SaverSettings& s) {
  // The casts are needed because a braced list refuses to narrow an integer or a bool to double.
  return {double(s.delayUs), s.speed,         double(s.cubes), s.size,
          s.vNear,           double(s.depth), double(s.light), double(s.fps)};
}

// Taken from a default-constructed SaverSettings, so settings a test leaves alone are compared
// with the struct's own defaults; the tests that list defaults as literals are the ones that pin
// the numbers.
const std::array<double, kScrSettingCount> kDefaults = Values(SaverSettings{});

constexpr ScrStoredValue Dword(std::uint32_t v) { return {ScrStoredValue::kDword, v}; }
// The payload is non-zero so that a reader ignoring the type would show up: cubes would read 5
// instead of the default 21. The light switch needs a payload of 0 in its case, since 5 would read
// as on, which is already its default.
constexpr ScrStoredValue kMistyped{ScrStoredValue::kOther, 5};  // e.g. the REG_SZ "5"
// An empty entry stands for a value absent from the key, and the setting then keeps its default:
// 30000 for the delay, 0 for fps.
constexpr ScrStoredValue kMissing{};

struct StoreCase {
  const char* name;
  // Used directly as an index into the store and into the array from Values, so it must be below
  // kScrSettingCount.
  int setting;
  ScrStoredValue value;  // the only value in the key
  // Compared exactly, without a tolerance, so it must be the very double the conversion gives.
  double expected;       // what the setting reads
};

class ScrStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ScrStoreTest, ReadsOneValueAndLeavesTheOthers) {
  const StoreCase& c = GetParam();
  ScrStore store;
  store[c.setting] = c.value;
  const std::array<double, kScrSettingCount> read = Values(ScrSettingsFromStore(store));
  // Going over the whole array also catches a value that lands in the wrong setting or disturbs a
  // neighbour.
  for (int i = 0; i < kScrSettingCount; ++i) {
    EXPECT_EQ(read[i], i == c.setting ? c.expected : kDefaults[i]) << ScrValueName(i);
  }
}

// Speed and near are stored in hundredths and size in 256ths, so 250 reads as 2.5 and 64 as 0.25.
// Numbers beyond a range read as its nearer end. An even cube count goes up to the next odd one, 4
// to 5 and 40 to 41, but 42 stops at the top, 41. The last argument names each case, and
// GoogleTest needs those names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Values, ScrStoreTest,
    ::testing::Values(
        StoreCase{"delay", kScrDelay, Dword(50000), 50000},
        StoreCase{"delayZero", kScrDelay, Dword(0), 0},
        StoreCase{"delayHigh", kScrDelay, Dword(999999), 100000},
        // A DWORD is unsigned: 0xFFFFFFFF is far too large, not -1.
        StoreCase{"delayAllOnes", kScrDelay, Dword(0xFFFFFFFFu), 100000},
        StoreCase{"delayMistyped", kScrDelay, kMistyped, 30000},
        StoreCase{"delayMissing", kScrDelay, kMissing, 30000},
        StoreCase{"speed", kScrSpeed, Dword(250), 2.5},
        StoreCase{"speedLowest", kScrSpeed, Dword(1), 0.01},
        StoreCase{"speedZero", kScrSpeed, Dword(0), 0.01},
        StoreCase{"speedHigh", kScrSpeed, Dword(501), 5},
        StoreCase{"speedMistyped", kScrSpeed, kMistyped, 1},
        StoreCase{"cubes", kScrCubes, Dword(5), 5}, StoreCase{"cubesEven", kScrCubes, Dword(4), 5},
        StoreCase{"cubesEvenTop", kScrCubes, Dword(40), 41},
        StoreCase{"cubesZero", kScrCubes, Dword(0), 1},
        StoreCase{"cubesHigh", kScrCubes, Dword(42), 41},
        StoreCase{"cubesAllOnes", kScrCubes, Dword(0xFFFFFFFFu), 41},
        StoreCase{"cubesMistyped", kScrCubes, kMistyped, 21},
        StoreCase{"size", kScrSize, Dword(64), 0.25},
        StoreCase{"sizeZero", kScrSize, Dword(0), 1.0 / 256},
        StoreCase{"sizeHigh", kScrSize, Dword(1000), 1},
        StoreCase{"sizeMistyped", kScrSize, kMistyped, 0.03125},
        StoreCase{"near", kScrNear, Dword(100), 1}, StoreCase{"nearLow", kScrNear, Dword(24), 0.25},
        StoreCase{"nearHigh", kScrNear, Dword(851), 8.5},
        StoreCase{"nearMistyped", kScrNear, kMistyped, 2.75},
        StoreCase{"depthOn", kScrDepth, Dword(1), 1},
        StoreCase{"depthAnyNonZero", kScrDepth, Dword(7), 1},
        StoreCase{"depthMistyped", kScrDepth, kMistyped, 0},
        StoreCase{"lightOff", kScrLight, Dword(0), 0},
        StoreCase{"lightMistyped", kScrLight, {ScrStoredValue::kOther, 0}, 1},
        StoreCase{"fpsOn", kScrFps, Dword(1), 1}, StoreCase{"fpsOff", kScrFps, Dword(0), 0},
        StoreCase{"fpsMissing", kScrFps, kMissing, 0}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

TEST(ScrStore, DefaultsAsValues) {
  // In ScrSetting's order: speed 1 is 100 hundredths, size 0.03125 is 8/256 and near 2.75 is 275
  // hundredths.
  const std::array<std::uint32_t, kScrSettingCount> expected{30000, 100, 21, 8, 275, 0, 1, 0};
  EXPECT_EQ(ScrStoreFromSettings(SaverSettings{}), expected);
}

TEST(ScrStore, ValueNamesAreDistinct) {
  std::set<std::string> names;
  for (int i = 0; i < kScrSettingCount; ++i) names.insert(ScrValueName(i));
  // A set drops duplicates, so two settings sharing a name would leave it smaller than the count.
  EXPECT_EQ(names.size(), std::size_t(kScrSettingCount));
  EXPECT_STREQ(kScrSettingsKey, "Software\\Vellumrig\\Screen Saver");
}

// Every value in range reads as a setting that is written back as that
// same value: nothing drifts from one run of the dialog to the next.
TEST(ScrStore, EveryValueInRangeComesBack) {
  const struct {
    int setting;
    std::uint32_t min, max;
  } ranges[] = {{kScrDelay, 0, 100000}, {kScrSpeed, 1, 500}, {kScrCubes, 1, 41}, {kScrSize, 1, 256},
                {kScrNear, 25, 850},    {kScrDepth, 0, 1},   {kScrLight, 0, 1},  {kScrFps, 0, 1}};
  for (const auto& r : ranges) {
    // Cubes go in steps of two because an even count reads as the next odd one and could not come
    // back as itself.
    for (std::uint32_t v = r.min; v <= r.max; v += (r.setting == kScrCubes ? 2 : 1)) {
      ScrStore store;
      store[r.setting] = Dword(v);
      // This holds only if the way back rounds: in doubles 0.29 * 100 falls just short of 29, and
      // cutting it off would store 28. ASSERT stops at the first mismatch instead of reporting up
      // to 100001 delays.
      ASSERT_EQ(ScrStoreFromSettings(ScrSettingsFromStore(store))[r.setting], v)
          << ScrValueName(r.setting) << " " << v;
    }
  }
}

TEST(ScrStore, SettingsOffTheScaleOrOutOfRange) {
  SaverSettings s;
  s.speed = 1.234;  // to the nearest hundredth
  s.size = 0.1f;    // 25.6/256
  s.vNear = 9;      // beyond 8.5
  s.cubes = 4;      // even
  s.delayUs = -5;   // below 0
  const std::array<std::uint32_t, kScrSettingCount> expected{0, 123, 5, 26, 850, 0, 1, 0};
  EXPECT_EQ(ScrStoreFromSettings(s), expected);
  // The same object is reused, so the three switches still hold their defaults.
  s.speed = 0;
  s.size = 0;
  s.vNear = 0;
  s.cubes = 99;
  s.delayUs = 1000000;
  // Despite the name, two entries are upper ends: the delay of 1000000 comes down to 100000 and
  // the 99 cubes to 41, while speed, size and near come up to their lowest values.
  const std::array<std::uint32_t, kScrSettingCount> low{100000, 1, 41, 1, 25, 0, 1, 0};
  EXPECT_EQ(ScrStoreFromSettings(s), low);
}

TEST(ScrDialog, DefaultPositions) {
  // Two positions differ from the stored values: the delay slider counts milliseconds, so 30000
  // becomes 30, and the cubes slider counts odd numbers from 1, so 21 is at (21 - 1) / 2 = 10.
  const std::array<int, kScrSettingCount> expected{30, 100, 10, 8, 275, 0, 1, 0};
  EXPECT_EQ(ScrPositions(SaverSettings{}), expected);
}

// Each control's ends are its setting's ends, and every position gives a
// setting whose position it is.
TEST(ScrDialog, ControlsSpanTheRangesAndComeBack) {
  std::array<int, kScrSettingCount> low{}, high{};
  for (int i = 0; i < kScrSettingCount; ++i) {
    low[i] = ScrControlOf(i).min;
    high[i] = ScrControlOf(i).max;
  }
  const std::array<double, kScrSettingCount> lowest{0, 0.01, 1, 1.0 / 256, 0.25, 0, 0, 0};
  const std::array<double, kScrSettingCount> highest{100000, 5, 41, 1, 8.5, 1, 1, 1};
  EXPECT_EQ(Values(ScrSettingsFromPositions(low)), lowest);
  EXPECT_EQ(Values(ScrSettingsFromPositions(high)), highest);
  for (int i = 0; i < kScrSettingCount; ++i) {
    const ScrControl& c = ScrControlOf(i);
    // Relies on the order of ScrSetting: sliders come before kScrDepth, switches from there on. A
    // slider setting added after it would fail here.
    EXPECT_EQ(c.slider, i < kScrDepth) << ScrValueName(i);
    for (int p = c.min; p <= c.max; ++p) {
      std::array<int, kScrSettingCount> positions = ScrPositions(SaverSettings{});
      positions[i] = p;
      // The whole array is compared, so moving one control must also leave the other positions as
      // they were.
      ASSERT_EQ(ScrPositions(ScrSettingsFromPositions(positions)), positions)
          << ScrValueName(i) << " " << p;
    }
  }
}

struct PositionCase {
  const char* name;
  int setting;
  // May lie outside the control's range, as -3 and 101 do for the delay.
  int position;     // set on the control
  double expected;  // the setting it gives
};

class ScrPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(ScrPositionTest, GivesTheSetting) {
  const PositionCase& c = GetParam();
  std::array<int, kScrSettingCount> positions = ScrPositions(SaverSettings{});
  positions[c.setting] = c.position;
  const std::array<double, kScrSettingCount> read = Values(ScrSettingsFromPositions(positions));
  for (int i = 0; i < kScrSettingCount; ++i) {
    EXPECT_EQ(read[i], i == c.setting ? c.expected : kDefaults[i]) << ScrValueName(i);
  }
}

// Positions out of range give the nearer end: delay 101 gives 100000, as 100 does. Cubes position
// p gives 2p + 1, so 3 gives 7, and 21 would give 43 but is held at 41.
INSTANTIATE_TEST_SUITE_P(Positions, ScrPositionTest,
                         ::testing::Values(PositionCase{"delayMs", kScrDelay, 45, 45000},
                                           PositionCase{"delayBelow", kScrDelay, -3, 0},
                                           PositionCase{"delayAbove", kScrDelay, 101, 100000},
                                           PositionCase{"speedHundredths", kScrSpeed, 125, 1.25},
                                           PositionCase{"speedBelow", kScrSpeed, 0, 0.01},
                                           PositionCase{"cubesFirst", kScrCubes, 0, 1},
                                           PositionCase{"cubesOdd", kScrCubes, 3, 7},
                                           PositionCase{"cubesAbove", kScrCubes, 21, 41},
                                           PositionCase{"size256ths", kScrSize, 10, 10.0 / 256},
                                           PositionCase{"nearHundredths", kScrNear, 100, 1},
                                           PositionCase{"nearAbove", kScrNear, 900, 8.5},
                                           PositionCase{"depthTicked", kScrDepth, 1, 1},
                                           PositionCase{"lightCleared", kScrLight, 0, 0},
                                           PositionCase{"fpsAnyNonZero", kScrFps, 2, 1}),
                         [](const ::testing::TestParamInfo<PositionCase>& info) {
                           return std::string(info.param.name);
                         });

// The pause's slider keeps what the saver's timer keeps: milliseconds, to
// the nearest.
TEST(ScrDialog, PauseToTheNearestMillisecond) {
  SaverSettings s;
  s.delayUs = 30499;
  EXPECT_EQ(ScrPositions(s)[kScrDelay], 30);
  s.delayUs = 30500;
  EXPECT_EQ(ScrPositions(s)[kScrDelay], 31);
  // The round trip turns 30500 into 31000 microseconds, so the delays differ; what must agree is
  // the timer interval made from each.
  EXPECT_EQ(SaverTimerIntervalMs(ScrSettingsFromPositions(ScrPositions(s)).delayUs),
            SaverTimerIntervalMs(s.delayUs));
}

TEST(ScrDialog, ValueTexts) {
  const struct {
    int setting, position;
    char separator;
    const char* text;
  } cases[] = {
      {kScrDelay, 30, '.', "30 ms"},    {kScrDelay, 0, '.', "0 ms"},
      {kScrSpeed, 100, '.', "1"},       {kScrSpeed, 125, ',', "1,25"},
      {kScrSpeed, 1, '.', "0.01"},      {kScrCubes, 10, '.', "21"},
      {kScrCubes, 0, '.', "1"},         {kScrSize, 8, '.', "0.03125"},
      {kScrSize, 1, ',', "0,00390625"}, {kScrSize, 256, '.', "1"},
      {kScrNear, 275, '.', "2.75"},     {kScrNear, 850, ',', "8,5"},
      {kScrNear, 2000, '.', "8.5"},  // out of range: the end the control shows
  };
  // Fractions are written without trailing zeros, 8,5 and not 8,50, yet in full where needed:
  // 1/256 takes all eight decimals, 0.00390625.
  for (const auto& c : cases) {
    EXPECT_EQ(ScrValueText(c.setting, c.position, c.separator), c.text)
        << ScrValueName(c.setting) << " " << c.position;
  }
}

// Each control's mnemonic is its own, and none is taken by the dialog's
// Defaults button (D).
TEST(ScrDialog, MnemonicsAreDistinct) {
  // Starts with the button's letter, so a label claiming D fails like any other duplicate.
  std::set<char> keys{'d'};
  for (int i = 0; i < kScrSettingCount; ++i) {
    const std::string label = ScrControlOf(i).label;
    const std::size_t amp = label.find('&');
    // Must stop the test here: npos + 1 wraps round to 0, and the label's first letter would be
    // checked as if it were the mnemonic.
    ASSERT_NE(amp, std::string::npos) << label;
    // An ampersand at the very end has no letter after it to act as the key.
    ASSERT_LT(amp + 1, label.size()) << label;
    // Lower-casing makes &S and &s count as the same key; insert reports false in second when the
    // key is already taken.
    EXPECT_TRUE(keys.insert(static_cast<char>(std::tolower(label[amp + 1]))).second) << label;
  }
}

}  // namespace
