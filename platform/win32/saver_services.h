// What the Windows screen saver (vellumrig.scr, app/scr_main.cpp) asks of
// the system beside its window (platform/saver_window.h), which no other
// backend has: Windows' command line, whether a handle is a live window, the
// session's one full-screen saver, the user's registry values and the
// settings dialog. Included only by Windows-only code; no <windows.h> here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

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
