// The command line Windows gives a screen saver (NAME.scr), apart from any
// window: what the saver is asked to do, and the window handle that comes
// with it.
//
// Windows starts a saver as "NAME.scr /s" when the machine is idle,
// "NAME.scr /p HWND" for the small preview in the Screen Saver Settings
// dialog, "NAME.scr /c:HWND" (or with no argument) for its settings, and, on
// old versions, "NAME.scr /a HWND" to change a password. The option is one
// letter, upper or lower case, after "/" or "-"; the handle, in decimal,
// follows after a space or a colon.
//
// The command line is read as Windows keeps it, in UTF-16, and compared code
// unit by code unit: only the ASCII "/", "-", letters, digits, blanks and
// colon count. Windows's narrow command line (GetCommandLineA) maps
// look-alikes such as the fullwidth "／ｓ" or "１２３" to ASCII, so that a word
// that is no option would read as one.
#pragma once

#include <cstdint>
#include <string_view>

struct ScrCommand {
  enum class Mode {
    kFullScreen,      // /s
    kPreview,         // /p HWND, /l HWND
    kSettings,        // /c, /c:HWND, no argument, anything not understood
    kPasswordChange,  // /a HWND: nothing to do, exit 0 at once
  };
  Mode mode = Mode::kSettings;
  // Whether a handle followed the option, and its value. A handle that is
  // missing, not a plain decimal number, or too large for 64 bits is no
  // handle: for a preview that is a window that does not exist (the saver
  // ends with status 2 and shows nothing), for the settings dialog the
  // owner is the desktop.
  bool hasHandle = false;
  std::uint64_t handle = 0;
};

// Reads the arguments, the command line after the program's name (UTF-16).
// An option letter must stand alone: "/s", "/S", "-s" and "/s:…" are full
// screen, "/save" is a word not understood (settings). Any character outside
// ASCII is none of the option's characters: "/ｓ" is settings, and a handle
// in other digits than 0 to 9 is no handle. Anything after the handle is
// ignored.
ScrCommand ParseScrCommandLine(std::u16string_view arguments);

// The arguments of a whole command line as GetCommandLineW gives it: what
// follows the program's name, quoted or not, and the blanks after it.
std::u16string_view ScrArguments(std::u16string_view commandLine);
