/*
 * Reads saver options from a command line into SaverSettings and derives two numbers from the
 * result. ReadSaverSetting handles one option per call: it looks the name up among the switches,
 * then among the numeric options, whose text goes through ReadWhole or ReadNumber and is clamped
 * to the header's ranges. The caller owns the loop over argv and must still step past the index it
 * gets back. A refused value leaves the settings as they were.
 */
#include "app/saver_settings.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

const char* const kSaverSettingsUsage =
    "  --delay MICROSECONDS  pause after each frame, 0 to 100000 (30000)\n"
    "  --speed F             turning speed, 1 is 83.3 degrees a second, 0.01 to 5 (1)\n"
    "  --cubes N             cubes along each side, odd, 1 to 41 (21)\n"
    "  --size F              edge of each cube, 0.00390625 to 1 (0.03125)\n"
    "  --near F              near plane, larger is nearer, 0.25 to 8.5 (2.75)\n"
    "  --depth, --no-depth   depth testing (off)\n"
    "  --light, --no-light   lighting (on)\n"
    "  --fps, --no-fps       the frame rate in the bottom left corner (off)\n"
    "Each option may also be written with one dash (-speed 2).\n";

namespace {

std::string Format(double value) {
  char text[400];  // fixed notation of any double in range
  // to_chars writes the fewest digits that read back as the same double, with "." in every locale,
  // so 0.03125 prints as 0.03125 and 5 as 5. It adds no terminator, hence the string is built up
  // to r.ptr.
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, r.ptr);
}

// A number in the C locale's form, all of `text`, finite; or false.
bool ReadNumber(const char* text, double& value) {
  const char* end = text + std::strlen(text);
  // from_chars takes no leading "+", which strtod and people do.
  const char* first = *text == '+' ? text + 1 : text;
  // An empty text or a lone "+" is no number. "+-5" is refused here because from_chars, given what
  // follows the plus, would read it as -5.
  if (first == end || (first != text && *first == '-')) return false;
  const std::from_chars_result r = std::from_chars(first, end, value);
  // from_chars leaves `value` untouched on this error, so it has to be set here before true is
  // returned. The result stays finite, and the caller's clamping brings it to an end of the range.
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: as large or as near 0 as it gets.
    const char* exponent = std::strpbrk(first, "eE");
    const bool tiny = exponent != nullptr && exponent[1] == '-';
    const double huge = std::numeric_limits<double>::max();
    value = tiny ? 0 : (*first == '-' ? -huge : huge);
    return true;
  }
  // The end check refuses "2x". The finite check is needed because from_chars also accepts "inf"
  // and "nan", and a NaN would pass through the caller's clamp unchanged.
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// A whole number, all of `text`; one too large for 64 bits as the largest
// of its sign.
bool ReadWhole(const char* text, long long& value) {
  const char* end = text + std::strlen(text);
  const char* first = *text == '+' ? text + 1 : text;
  if (first == end || (first != text && *first == '-')) return false;
  const std::from_chars_result r = std::from_chars(first, end, value);
  // Comes before the range check: on overflow from_chars still moves past all the digits, so a
  // huge number with letters after it is refused while the digits alone go on to be clamped.
  if (r.ptr != end) return false;
  if (r.ec == std::errc::result_out_of_range) {
    value = *first == '-' ? std::numeric_limits<long long>::min()
                          : std::numeric_limits<long long>::max();
    return true;
  }
  return r.ec == std::errc();
}

std::string OutOfRange(const char* option, const char* given, double low, double high,
                       double used) {
  return std::string(option) + " " + given + " is out of range (" + Format(low) + " to " +
         Format(high) + "): using " + Format(used);
}

// The name of an option without its dashes ("-x" and "--x" alike), or null.
const char* OptionName(const char* arg) {
  if (arg[0] != '-') return nullptr;
  return arg[1] == '-' ? arg + 2 : arg + 1;
}

}  // namespace

// On kNotASetting, `i` and `settings` are unchanged, so the caller can try argv[i] as an option of
// its own. argv[i] must exist, as it is read without a check against argc.
SettingRead ReadSaverSetting(int argc, const char* const* argv, int& i, SaverSettings& settings,
                             std::string& note) {
  note.clear();
  const char* arg = argv[i];
  const char* name = OptionName(arg);
  if (name == nullptr || *name == '\0') return SettingRead::kNotASetting;
  const auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };

  // One spelling of a switch, with the field it sets and the value it stores, so "no-depth" is a
  // row of its own and no prefix has to be parsed.
  struct Flag {
    const char* name;
    bool SaverSettings::*field;
    bool value;
  };
  static const Flag kFlags[] = {
      {"depth", &SaverSettings::depth, true}, {"no-depth", &SaverSettings::depth, false},
      {"light", &SaverSettings::light, true}, {"no-light", &SaverSettings::light, false},
      {"fps", &SaverSettings::fps, true},     {"no-fps", &SaverSettings::fps, false},
  };
  for (const Flag& f : kFlags) {
    if (is(f.name)) {
      settings.*f.field = f.value;
      return SettingRead::kRead;
    }
  }

  const bool whole = is("delay") || is("cubes");
  // Unknown names leave before the value check; otherwise a caller's own option at the end of argv
  // would be reported as needing a value.
  if (!whole && !is("speed") && !is("size") && !is("near")) return SettingRead::kNotASetting;
  if (i + 1 >= argc) {
    note = std::string(arg) + " needs a value";
    return SettingRead::kRefused;
  }
  // The next argument is taken even if it starts with a dash, so "--delay -5" reads -5 and uses 0.
  const char* given = argv[++i];

  if (whole) {
    long long value = 0;
    if (!ReadWhole(given, value)) {
      note = std::string("not a whole number for ") + arg + ": \"" + given + "\"";
      return SettingRead::kRefused;
    }
    // Clamping is done in 64 bits, so the narrowing to 32 bits below cannot change the number.
    const long long low = is("delay") ? kSaverDelayMinUs : kSaverCubesMin;
    const long long high = is("delay") ? kSaverDelayMaxUs : kSaverCubesMax;
    long long used = value < low ? low : value > high ? high : value;
    if (used != value) note = OutOfRange(arg, given, double(low), double(high), double(used));
    // Both ends of the range, 1 and 41, are odd, so a clamped count never gets here and its note
    // is not overwritten. An even count in range moves up: 20 becomes 21.
    if (is("cubes") && used % 2 == 0) {
      ++used;  // at most 40 here, so at most 41
      note = std::string(arg) + " " + given + " is even: using " + std::to_string(used);
    }
    (is("delay") ? settings.delayUs : settings.cubes) = static_cast<std::int32_t>(used);
    return SettingRead::kRead;
  }

  double value = 0;
  if (!ReadNumber(given, value)) {
    note = std::string("not a number for ") + arg + ": \"" + given + "\"";
    return SettingRead::kRefused;
  }
  const double low = is("speed") ? kSaverSpeedMin : is("size") ? kSaverSizeMin : kSaverNearMin;
  const double high = is("speed") ? kSaverSpeedMax : is("size") ? kSaverSizeMax : kSaverNearMax;
  // The ends for size and near are exact as floats, so the narrowing below cannot carry a clamped
  // value outside them.
  const double used = value < low ? low : value > high ? high : value;
  if (used != value) note = OutOfRange(arg, given, low, high, used);
  if (is("speed")) {
    settings.speed = used;
  } else if (is("size")) {
    settings.size = static_cast<float>(used);
  } else {
    settings.vNear = static_cast<float>(used);
  }
  return SettingRead::kRead;
}

// Needs an odd count: 21 gives an extent of 20, which is 10 steps on each side of the centre cube.
std::int32_t SaverGridCount(std::int32_t cubes) {
  // Half the extent, rounded, is the number of steps on each side of the
  // centre: an even extent of cubes - 1 gives exactly (cubes - 1) / 2.
  return cubes - 1;
}

std::uint32_t SaverTimerIntervalMs(std::int32_t delayUs) {
  // Adding 500 before the division rounds to nearest: 1499 gives 1, 1500 gives 2 and 30000 gives
  // 30. 0 gives 0, which the next line raises to 1.
  const std::int32_t ms = (delayUs + 500) / 1000;
  return ms < 1 ? 1u : static_cast<std::uint32_t>(ms);
}
