/*
 * Converts SaverSettings to and from the whole numbers kept in the registry and the positions of
 * the dialog's controls, and writes the text beside a slider. The tables are indexed by
 * ScrSetting, so their rows must keep the enum's order. Values are clamped on the way in and on
 * the way out, so a stray registry value or position still gives settings in range. Positions are
 * built from the stored form and differ from it only for the pause and the cube count.
 */
#include "app/scr_settings.h"

#include <charconv>
#include <cmath>

const char* const kScrSettingsKey = "Software\\Vellumrig\\Screen Saver";

namespace {

// Each number's registry value: its range in the value's units, and how many
// of those make one of the setting's (1 for whole numbers).
struct Scale {
  std::uint32_t min, max, per;
};
// Only the five numbers have a row. The switches come after them in ScrSetting, so indexing this
// with kScrDepth or later would read past the end.
constexpr Scale kStored[] = {
    {kSaverDelayMinUs, kSaverDelayMaxUs, 1},
    {1, 500, 100},
    {kSaverCubesMin, kSaverCubesMax, 1},
    {1, 256, 256},
    {25, 850, 100},
};

const char* const kNames[kScrSettingCount] = {"Delay", "Speed", "Cubes", "Size",
                                              "Near",  "Depth", "Light", "ShowFps"};

// Limits are in slider positions, not setting units: the pause runs from 0 to 100 ms and the cubes
// from 0 to 20, which stands for 1 to 41. Each label marks a different letter, so no two controls
// share an Alt key.
const ScrControl kControls[kScrSettingCount] = {
    {true, "&Pause after each frame", 0, kSaverDelayMaxUs / 1000, 10},
    {true, "&Speed", 1, 500, 25},
    {true, "&Cubes along each side", 0, (kSaverCubesMax - 1) / 2, 2},
    {true, "Cube si&ze", 1, 256, 8},
    {true, "&Near plane (larger is nearer)", 25, 850, 25},
    {false, "Dep&th testing", 0, 1, 1},
    {false, "&Lighting", 0, 1, 1},
    {false, "Show frame &rate", 0, 1, 1},
};

template <class T>
T Clamp(T value, T low, T high) {
  return value < low ? low : value > high ? high : value;
}

// Expects a count already clamped to 1 to 41; the largest even one, 40, then becomes 41 and stays
// in range.
std::int32_t Odd(std::int32_t cubes) { return cubes % 2 == 0 ? cubes + 1 : cubes; }

// `value` in steps of 1/per, to the nearest, in [min, max] (value >= 0).
std::uint32_t Steps(double value, const Scale& scale) {
  const double steps = std::round(value * scale.per);
  if (!(steps > scale.min)) return scale.min;  // also NaN
  // The cast is reached only between the two ends, since converting a double that does not fit in
  // 32 bits is undefined. A size of 0.03125 gives 0.03125 * 256 = 8.
  return steps >= scale.max ? scale.max : static_cast<std::uint32_t>(steps);
}

std::string Decimal(double value, char separator) {
  char text[64];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  std::string out(text, r.ptr);
  for (char& c : out) {
    if (c == '.') c = separator;
  }
  return out;
}

}  // namespace

const char* ScrValueName(int setting) { return kNames[setting]; }

const ScrControl& ScrControlOf(int setting) { return kControls[setting]; }

SaverSettings ScrSettingsFromStore(const ScrStore& store) {
  SaverSettings s;
  // Returns false for a missing value or one of another type, so the field keeps the default it
  // got from SaverSettings.
  const auto number = [&store](int setting, std::uint32_t& out) {
    if (store[setting].type != ScrStoredValue::kDword) return false;
    const Scale& scale = kStored[setting];
    out = Clamp(store[setting].dword, scale.min, scale.max);
    return true;
  };
  std::uint32_t v = 0;
  if (number(kScrDelay, v)) s.delayUs = static_cast<std::int32_t>(v);
  if (number(kScrSpeed, v)) s.speed = v / 100.0;
  // Clamped first, then made odd: 20 gives 21 and 1000 gives 41.
  if (number(kScrCubes, v)) s.cubes = Odd(static_cast<std::int32_t>(v));
  if (number(kScrSize, v)) s.size = static_cast<float>(v / 256.0);
  if (number(kScrNear, v)) s.vNear = static_cast<float>(v / 100.0);
  const auto flag = [&store](int setting, bool& out) {
    if (store[setting].type == ScrStoredValue::kDword) out = store[setting].dword != 0;
  };
  flag(kScrDepth, s.depth);
  flag(kScrLight, s.light);
  flag(kScrFps, s.fps);
  return s;
}

std::array<std::uint32_t, kScrSettingCount> ScrStoreFromSettings(const SaverSettings& s) {
  // Listed in ScrSetting order, because callers index the array by setting.
  return {
      static_cast<std::uint32_t>(Clamp(s.delayUs, kSaverDelayMinUs, kSaverDelayMaxUs)),
      Steps(s.speed, kStored[kScrSpeed]),
      static_cast<std::uint32_t>(Odd(Clamp(s.cubes, kSaverCubesMin, kSaverCubesMax))),
      Steps(s.size, kStored[kScrSize]),
      Steps(s.vNear, kStored[kScrNear]),
      s.depth ? 1u : 0u,
      s.light ? 1u : 0u,
      s.fps ? 1u : 0u,
  };
}

std::array<int, kScrSettingCount> ScrPositions(const SaverSettings& s) {
  const std::array<std::uint32_t, kScrSettingCount> stored = ScrStoreFromSettings(s);
  std::array<int, kScrSettingCount> positions{};
  for (int i = 0; i < kScrSettingCount; ++i) positions[i] = static_cast<int>(stored[i]);
  // Rounds to the nearest millisecond, so a stored 1499 shows as 1 and would be kept as 1000 after
  // OK.
  positions[kScrDelay] = static_cast<int>((stored[kScrDelay] + 500) / 1000);
  // The stored count is odd and at least 1, so the unsigned subtraction cannot wrap and the
  // halving is exact: 21 gives 10, and 2 * 10 + 1 gives 21 back.
  positions[kScrCubes] = static_cast<int>((stored[kScrCubes] - 1) / 2);
  return positions;
}

SaverSettings ScrSettingsFromPositions(const std::array<int, kScrSettingCount>& positions) {
  std::array<int, kScrSettingCount> p{};
  for (int i = 0; i < kScrSettingCount; ++i) {
    // The control's own limits are enough to keep every field in range, and 2 * p + 1 below is odd
    // for any position.
    p[i] = Clamp(positions[i], kControls[i].min, kControls[i].max);
  }
  SaverSettings s;
  s.delayUs = p[kScrDelay] * 1000;
  s.speed = p[kScrSpeed] / 100.0;
  s.cubes = 2 * p[kScrCubes] + 1;
  s.size = static_cast<float>(p[kScrSize] / 256.0);
  s.vNear = static_cast<float>(p[kScrNear] / 100.0);
  s.depth = p[kScrDepth] != 0;
  s.light = p[kScrLight] != 0;
  s.fps = p[kScrFps] != 0;
  return s;
}

std::string ScrValueText(int setting, int position, char decimalSeparator) {
  // Clamped and scaled as in ScrSettingsFromPositions, so the text shows what OK would keep; a
  // change to one scale must be made in both.
  const int p = Clamp(position, kControls[setting].min, kControls[setting].max);
  switch (setting) {
    case kScrDelay:
      return std::to_string(p) + " ms";
    case kScrSpeed:
    case kScrNear:
      return Decimal(p / 100.0, decimalSeparator);
    case kScrCubes:
      return std::to_string(2 * p + 1);
    case kScrSize:
      return Decimal(p / 256.0, decimalSeparator);
    default:
      return p != 0 ? "on" : "off";
  }
}
