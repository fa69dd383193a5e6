// The embedded saver's own logic, apart from the window system: what its
// command line and environment ask for.
#pragma once

#include <string>

#include "platform/platform.h"

struct SaverOptions {
  platform::SaverTarget target;
  bool help = false;
  std::string error;  // why the command line was refused; empty when accepted
};

// Reads the arguments (argv[1..argc-1]) and the value of XSCREENSAVER_WINDOW
// (null when unset). The window comes from XSCREENSAVER_WINDOW, else
// --window-id / -window-id ID, else --root / -root, else the saver opens its
// own. A window id is decimal or 0x-prefixed hexadecimal, and not 0.
SaverOptions ParseSaverOptions(int argc, const char* const* argv, const char* hostWindow);

extern const char* const kSaverUsage;
