// The screen savers' settings: what each one is, its range and default, and
// how a command line gives it. One definition for every host: the embedded
// saver reads them from its arguments, the Windows saver takes the struct.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SaverSettings {
  // The pause after each frame is shown before the next is drawn,
  // microseconds, 0 to 100000, kept by a millisecond timer
  // (SaverTimerIntervalMs). The default is XScreenSaver's hacks' own: at
  // 1920 x 1080 on two llvmpipe cores about 18 frames a second for half a
  // core, where no pause takes more than a core (tools/saver_benchmark.sh).
  std::int32_t delayUs = 30000;
  // Turning speed as a ratio of one degree about each axis every 12 ms
  // (83.3 degrees a second), 0.01 to 5.
  double speed = 1;
  std::int32_t cubes = 21;  // cubes along each side of the lattice, odd, 1 to 41
  float size = 0.03125f;    // edge of each cube, model units, 1/256 to 1
  float vNear = 2.75f;      // eye to near clipping plane, model units, 0.25 to 8.5
  bool depth = false;       // depth testing
  bool light = true;        // lighting
  bool fps = false;         // the frame rate drawn in the bottom left corner
};

// The ranges (inclusive).
constexpr std::int32_t kSaverDelayMinUs = 0, kSaverDelayMaxUs = 100000;
constexpr double kSaverSpeedMin = 0.01, kSaverSpeedMax = 5;
constexpr std::int32_t kSaverCubesMin = 1, kSaverCubesMax = 41;
constexpr float kSaverSizeMin = 1.0f / 256, kSaverSizeMax = 1;
constexpr float kSaverNearMin = 0.25f, kSaverNearMax = 8.5f;

enum class SettingRead {
  kNotASetting,  // argv[i] names no setting: the caller reads it
  kRead,         // read, perhaps brought into range (see `note`)
  kRefused,      // a value missing or not a number (see `note`)
};

// Reads the setting that argv[i] names, "--name" or "-name", with its value
// from argv[i + 1] where it takes one, into `settings`, and moves i to the
// last argument used. A number out of range is brought to the nearest end
// of it (an even cube count to the next odd one), and `note` says what was
// used ("--speed 9 is out of range (0.01 to 5): using 5"); refused, `note`
// says why. Numbers are read the same way in every locale; whole numbers
// for --delay and --cubes.
SettingRead ReadSaverSetting(int argc, const char* const* argv, int& i, SaverSettings& settings,
                             std::string& note);

// The options' part of the saver's usage text, one option a line.
extern const char* const kSaverSettingsUsage;

// The lattice extent (gridCount) that gives `cubes` cubes along each side.
std::int32_t SaverGridCount(std::int32_t cubes);

// The interval of the saver's millisecond timer for a pause of `delayUs`:
// to the nearest millisecond, at least 1 (a timer of 0 never ticks).
std::uint32_t SaverTimerIntervalMs(std::int32_t delayUs);
