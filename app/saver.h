// The embedded saver's own logic, apart from the window system: what its
// command line and environment ask for.
#pragma once

#include <string>
#include <vector>

#include "app/saver_settings.h"
#include "platform/platform.h"

struct SaverOptions {
  platform::SaverTarget target;
  SaverSettings settings;
  std::vector<std::string> notes;  // a setting brought into range, one line each
  bool help = false;
  std::string error;  // why the command line was refused; empty when accepted
};

// Reads the arguments (argv[1..argc-1]) and the value of XSCREENSAVER_WINDOW
// (null when unset). The window comes from XSCREENSAVER_WINDOW, else
// --window-id / -window-id ID, else --root / -root, else the saver opens its
// own. A window id is decimal or 0x-prefixed hexadecimal, and not 0. The
// settings are read as ReadSaverSetting reads them; of an option given
// twice the last counts.
SaverOptions ParseSaverOptions(int argc, const char* const* argv, const char* hostWindow);

// The whole usage text, the settings included.
extern const std::string kSaverUsage;
