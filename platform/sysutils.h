// Number-to-text conversion as the status display shows numbers.
#pragma once

#include <cstdint>
#include <string>

struct TFormatSettings {
  char DecimalSeparator = '.';
};

// Read once from the user's locale (LC_NUMERIC as the environment sets it)
// by TApplication::Initialize; '.' until then. The process's own C locale is
// left untouched.
extern TFormatSettings FormatSettings;

// The decimal separator of the locale named by the environment's LC_ALL /
// LC_NUMERIC / LANG, or '.' when that locale is unknown.
char LocaleDecimalSeparator();

// General format of a value (a single is first widened exactly to double):
// at most 15 significant digits, rounded half up on the exact decimal
// expansion; trailing zeros and a bare separator dropped; plain notation while
// the first significant digit stands at most 4 places right of the separator
// and at most 15 digits stand left of it, else d.dddE[-]x. 0 gives "0",
// infinity "INF" (or "-INF"), NaN "NAN".
std::string FloatToStr(float value, const TFormatSettings& settings = FormatSettings);
std::string FloatToStr(double value, const TFormatSettings& settings = FormatSettings);

std::string IntToStr(std::int64_t value);
std::string IntToStr(std::uint32_t value);
std::string IntToStr(int value);
