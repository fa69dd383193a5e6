// The Windows saver's settings (SaverSettings) as it keeps them and as its
// settings dialog shows them, apart from Windows: the registry values of
// HKCU\Software\Vellumrig\Screen Saver, one per setting, and the dialog's
// controls, a slider per number and a check box per switch.
//
// Every value is a REG_DWORD, fractions scaled to whole numbers:
//
//   Delay      pause after each frame, microseconds, 0 to 100000
//   Speed      turning speed in hundredths, 1 to 500 (100 is 1)
//   Cubes      cubes along each side, odd, 1 to 41
//   Size       edge of each cube in 1/256ths of a model unit, 1 to 256
//   Near       near plane in hundredths of a model unit, 25 to 850
//   Depth, Light, ShowFps   0 off, anything else on
//
// A value that is missing or not a REG_DWORD gives the setting's default; a
// number out of range the nearest end of it (an even cube count the next odd
// one). The saver says nothing about either.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/saver_settings.h"

// The settings in the order of their values and of the dialog's controls.
enum ScrSetting {
  kScrDelay,
  kScrSpeed,
  kScrCubes,
  kScrSize,
  kScrNear,
  kScrDepth,
  kScrLight,
  kScrFps
};
constexpr int kScrSettingCount = 8;

// The registry key under HKEY_CURRENT_USER, and each setting's value in it.
extern const char* const kScrSettingsKey;
const char* ScrValueName(int setting);

// One value as the registry holds it.
struct ScrStoredValue {
  enum Type { kMissing, kDword, kOther };  // kOther: any type but REG_DWORD
  Type type = kMissing;
  std::uint32_t dword = 0;  // for kDword
};
using ScrStore = std::array<ScrStoredValue, kScrSettingCount>;

// The settings the values give (see the top of this file).
SaverSettings ScrSettingsFromStore(const ScrStore& store);
// The REG_DWORD data of each value for `settings`, each in range; fractions
// to the nearest step of the value's scale.
std::array<std::uint32_t, kScrSettingCount> ScrStoreFromSettings(const SaverSettings& settings);

// One control of the dialog: a slider from `min` to `max` that the arrow
// keys move by 1 and Page Up and Page Down by `page`, or a check box (0 or
// 1). `label` has its mnemonic after "&".
struct ScrControl {
  bool slider = false;
  const char* label = "";
  int min = 0, max = 1, page = 1;
};
const ScrControl& ScrControlOf(int setting);

// The controls' positions for `settings` (nearest step, in range), and the
// settings that positions give (each brought into range first). Sliders:
// the pause in milliseconds (what the saver's timer keeps of it), speed in
// hundredths, the cubes along each side as (cubes - 1) / 2, the size in
// 1/256ths, the near plane in hundredths.
std::array<int, kScrSettingCount> ScrPositions(const SaverSettings& settings);
SaverSettings ScrSettingsFromPositions(const std::array<int, kScrSettingCount>& positions);

// What the dialog writes beside a slider at `position` ("30 ms", "1.25",
// "21", "0.03125"), with `decimalSeparator` in fractions.
std::string ScrValueText(int setting, int position, char decimalSeparator);
