#include "platform/sysutils.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

struct FloatCase {
  float input;
  const char* expected;
};

// Expected strings come from the exact decimal value of each single, e.g.
// 0.1f == 0.100000001490116119384765625.
const FloatCase kFloatCases[] = {
    {2.75f, "2.75"},
    {3.0f, "3"},
    {0.03125f, "0.03125"},
    {64000.0f / 1001.0f, "63.9360656738281"},  // 63.936065673828125
    {0.1f, "0.100000001490116"},
    {123456.789f, "123456.7890625"},
    {1e10f, "10000000000"},
    {0x1p-19f, "1.9073486328125E-6"},
    {0x1p-20f, "9.5367431640625E-7"},
    {0x1p127f, "1.70141183460469E38"},
    {0x1p70f, "1.18059162071741E21"},
    // 340282346638528859811704183484516925440: the 16th digit rounds up.
    {std::numeric_limits<float>::max(), "3.40282346638529E38"},
    {std::numeric_limits<float>::denorm_min(), "1.40129846432482E-45"},
    // 0.01001739501953125 has 16 digits ending in an exact 5: half up gives
    // ...313 where round-half-even would give ...312.
    {1313.0f / 131072.0f, "0.0100173950195313"},
    // 8.00000667572021484375: rounding to 16 digits first (…215) and then to
    // 15 would wrongly give ...022.
    {8388615.0f / 1048576.0f, "8.00000667572021"},
    // Small side of plain notation: first digit 4 places right is plain,
    // 5 places right is scientific.
    {0x1p-13f, "0.0001220703125"},
    {0.000100000004749745130538940429688f, "0.000100000004749745"},
    {0.0001f, "9.99999974737875E-5"},  // just below 1E-4 as a single
    {0x1p-14f, "6.103515625E-5"},
    // Large side: 15 integer digits are plain, 16 are scientific. 1e15f is
    // itself 999999986991104, the largest single below 10^15.
    {1e15f, "999999986991104"},
    {1000000054099968.0f, "1.00000005409997E15"},
    {-2.75f, "-2.75"},
    {-0.1f, "-0.100000001490116"},
    {-0.0001f, "-9.99999974737875E-5"},
    {-0x1p127f, "-1.70141183460469E38"},
    {0.0f, "0"},
    {-0.0f, "0"},
    {std::numeric_limits<float>::infinity(), "INF"},
    {-std::numeric_limits<float>::infinity(), "-INF"},
    {std::numeric_limits<float>::quiet_NaN(), "NAN"},
};

struct DoubleCase {
  double input;
  const char* expected;
};

// No single lies within 5E-15 (relative) below a power of ten, so the
// rounding carries into a new leading digit are shown with doubles.
const DoubleCase kDoubleCases[] = {
    {9.999999999999996, "10"},  // 9.99999999999999644...
    // 999999999999999.875 rounds up to 10^15 and so turns scientific.
    {999999999999999.875, "1E15"},
    // 0.0000999999999999999912... rounds up to 10^-4 and so turns plain.
    {0.00009999999999999999, "0.0001"},
    {-9.999999999999996, "-10"},
    {999999999999999.0, "999999999999999"},
    {1e15, "1E15"},
    {1e-5, "1E-5"},
    {0.1, "0.1"},
    {0.0001, "0.0001"},
    {-0.0, "0"},
};

TEST(FloatToStrTest, FormatsSinglesExactlyInGeneralStyle) {
  const TFormatSettings dot;
  for (const FloatCase& c : kFloatCases) {
    EXPECT_EQ(FloatToStr(c.input, dot), c.expected) << "input " << static_cast<double>(c.input);
  }
}

TEST(FloatToStrTest, FormatsDoublesAsGiven) {
  const TFormatSettings dot;
  for (const DoubleCase& c : kDoubleCases) {
    EXPECT_EQ(FloatToStr(c.input, dot), c.expected) << "input " << c.input;
  }
}

TEST(FloatToStrTest, UsesTheSeparatorOfTheSettings) {
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(2.75f, comma), "2,75");
  EXPECT_EQ(FloatToStr(0x1p-13f, comma), "0,0001220703125");
  EXPECT_EQ(FloatToStr(0x1p-19f, comma), "1,9073486328125E-6");
  EXPECT_EQ(FloatToStr(3.0f, comma), "3");
}

TEST(FloatToStrTest, DefaultsToTheGlobalFormatSettings) {
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = ',';
  const std::string single = FloatToStr(2.75f);
  const std::string twice = FloatToStr(2.75);
  FormatSettings = saved;
  EXPECT_EQ(single, "2,75");
  EXPECT_EQ(twice, "2,75");
}

TEST(IntToStrTest, FormatsPlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-17), "-17");
  EXPECT_EQ(IntToStr(std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(IntToStr(std::uint32_t{4294967295u}), "4294967295");
  EXPECT_EQ(IntToStr(std::int64_t{-1}), "-1");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

// The locale's separator comes from the C library's locales here; the
// Windows backend asks the system and is tested under Wine on its own.
#ifndef _WIN32

// Sets (or, given nullptr, unsets) an environment variable for the lifetime
// of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(LocaleDecimalSeparatorTest, CLocaleGivesDot) {
  ScopedEnv env("LC_ALL", "C");
  EXPECT_EQ(LocaleDecimalSeparator(), '.');
}

TEST(LocaleDecimalSeparatorTest, UnknownLocaleGivesDot) {
  ScopedEnv env("LC_ALL", "xx_NOWHERE.bogus");
  EXPECT_EQ(LocaleDecimalSeparator(), '.');
}

bool GermanLocaleInstalled() {
  locale_t probe = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (probe == static_cast<locale_t>(0)) return false;
  freelocale(probe);
  return true;
}

TEST(LocaleDecimalSeparatorTest, GermanLocaleGivesCommaAndLeavesProcessLocale) {
  if (!GermanLocaleInstalled()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  const std::string before = setlocale(LC_NUMERIC, nullptr);
  ScopedEnv env("LC_ALL", "de_DE.UTF-8");
  EXPECT_EQ(LocaleDecimalSeparator(), ',');
  EXPECT_EQ(setlocale(LC_NUMERIC, nullptr), before);
}

TEST(LocaleDecimalSeparatorTest, FollowsLcAllThenLcNumericThenLang) {
  if (!GermanLocaleInstalled()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  {
    ScopedEnv all("LC_ALL", "C");
    ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
    EXPECT_EQ(LocaleDecimalSeparator(), '.') << "LC_ALL must win over LC_NUMERIC";
  }
  {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
    ScopedEnv lang("LANG", "C");
    EXPECT_EQ(LocaleDecimalSeparator(), ',') << "LC_NUMERIC must win over LANG";
  }
  {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv numeric("LC_NUMERIC", nullptr);
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(LocaleDecimalSeparator(), ',') << "LANG applies when nothing else is set";
  }
}

#endif  // _WIN32

}  // namespace
