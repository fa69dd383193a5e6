// What the screen savers ask of the platform beyond forms: that the main
// form be drawn into the window a screen-saver host hands over (or the root
// window, or a window of its own, or over every monitor), and that it end as
// hosts expect.
//
// X11 (the embedded saver):
// On a window it does not own the saver only draws: the form's window never
// maps, raises, resizes or re-cursors it and selects no input on it, only
// its size changes, exposure and destruction, which any number of clients
// may follow. Its destruction closes the form. Its OpenGL pixel format is
// the one that draws into the window's own visual; a window larger than
// OpenGL draws gets a child window GL draws into, which has no cursor of its
// own and takes no input either. The root window gets no such child: one
// larger than OpenGL draws is refused, now or after the screen grows.
//
// Windows (NAME.scr): kWindow is the preview of the Screen Saver Settings
// dialog, a child window filling the host's window (another program's),
// taking no input and never the focus, following its size and closing when
// it goes. kFullScreen is one borderless topmost window over the virtual
// screen (every monitor, taskbars included) with the pointer hidden, which
// closes when the user comes back: a key, a mouse button, the wheel, a
// pointer move of more than 3 pixels from where the pointer was first seen
// (in either direction), losing activation, a close or the session ending.
// Windows' own request to start a screen saver is ignored while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct SaverTarget {
  enum Kind {
    kOwnWindow,   // a window of its own, as the form describes it
    kWindow,      // the window `window` names, which a host made
    kRoot,        // the screen's root window (X11; elsewhere a window of its own)
    kFullScreen,  // over every monitor (Windows; elsewhere a window of its own)
  };
  Kind kind = kOwnWindow;
  std::uint64_t window = 0;  // X window id or window handle, for kWindow
};

// Called before Application->Initialize: the main form, created next, is
// the saver's window on `target`. From now on a stop's clean-up gets a
// bounded time (400 ms), after which the stop signal itself ends the
// process, and every failure to attach to the target or to give it an
// OpenGL context ends the program with one line on stderr and status 1.
void UseSaverWindow(const SaverTarget& target);

// When a termination signal stopped the saver, ends the process by that same
// signal, with its default action: a host tells a saver it stopped from one
// that failed by how the process ended (a saver ending with a status after
// SIGTERM is "abnormal" to XScreenSaver). Returns when no signal came.
void RaiseStopSignal();

// A part of the saver's window that shows the whole picture, in OpenGL's
// window coordinates (pixels from the bottom left corner).
struct SaverViewport {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where the saver's window of client size width x height shows the picture:
// one viewport per monitor for kFullScreen (each monitor shows the picture as
// a screen of its own of that size would), else the whole client area.
std::vector<SaverViewport> SaverViewports(int width, int height);

// The Windows backend's only:

// The whole command line of the process, as Windows keeps it (UTF-16).
std::u16string SaverCommandLine();

// Whether `window` is a handle of a live window of any program.
bool SaverHostAlive(std::uint64_t window);

// Claims the one full-screen saver of the session: false when another
// process holds it (it is released when the process ends).
bool ClaimFullScreenSaver();

// Whole-number values of the user's registry key `key` (under
// HKEY_CURRENT_USER), by name: each missing, a REG_DWORD, or of another type.
struct UserValue {
  enum Type { kMissing, kDword, kOther };
  Type type = kMissing;
  std::uint32_t value = 0;
};
std::vector<UserValue> ReadUserValues(const std::string& key,
                                      const std::vector<std::string>& names);
// Writes each as a REG_DWORD, making the key if needed; false when refused.
bool WriteUserValues(const std::string& key,
                     const std::vector<std::pair<std::string, std::uint32_t>>& values);

// The saver's settings dialog: a row per control (a slider or a check box,
// its label's mnemonic after "&"), then Defaults, OK and Cancel; modal,
// owned by `owner` (a window of any program; with 0, or a handle that is no
// live window, by the desktop).
struct SettingsControl {
  bool slider = false;
  std::string label;
  int min = 0, max = 1, page = 1;  // a slider's range and Page Up/Down step
  int position = 0, defaultPosition = 0;
};
struct SettingsDialog {
  std::string title;
  std::vector<SettingsControl> controls;
  // The text beside slider `control` at `position`.
  std::function<std::string(std::size_t control, int position)> valueText;
};
enum class DialogResult { kOk, kCancelled, kFailed };
// kOk with each control's `position` as the user left it; kCancelled (Esc,
// Cancel, the dialog closed) with nothing changed; kFailed when Windows
// refused to show it.
DialogResult RunSettingsDialog(std::uint64_t owner, SettingsDialog& dialog);

}  // namespace platform
