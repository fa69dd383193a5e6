/*
 * Settles which window the saver draws into and with which settings, before anything is opened.
 * The loop only records what the arguments ask for, and the target is chosen after it, so the
 * order of --root and --window-id does not matter. The first refused argument ends parsing with
 * error set and the target still at its default.
 */
#include "app/saver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

const std::string kSaverUsage =
    std::string(
        "usage: vellumrig-saver [--root | --window-id ID] [OPTION...]\n"
        "Draws the turning cube lattice into the window a screen-saver host names in\n"
        "XSCREENSAVER_WINDOW, else into window ID (decimal or 0x hexadecimal), else\n"
        "into the root window with --root, else into a window of its own.\n"
        "Options (a value out of range is brought into it):\n") +
    kSaverSettingsUsage;

namespace {

// Writes `id` only on success, so a refused text leaves the caller's value alone.
bool ParseWindowId(const char* text, std::uint64_t& id) {
  if (text == nullptr || *text == '\0' || *text == '-' || *text == '+') return false;
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // strtoull would skip leading blanks, so a decimal id has to begin with a digit.
  if (!hex && (*text < '0' || *text > '9')) return false;
  char* end = nullptr;
  errno = 0;
  // "0x1A" is read from "1A" in base 16 and gives 26; "010" is ten, not octal. "12ab" stops at the
  // 'a' and is refused through *end, and a bare "0x" because no digit was consumed.
  const unsigned long long value = std::strtoull(hex ? text + 2 : text, &end, hex ? 16 : 10);
  // X ids are 29 bits.
  if (errno != 0 || end == (hex ? text + 2 : text) || *end != '\0' || value == 0 ||
      value > 0x1FFFFFFFu) {
    return false;
  }
  id = value;
  return true;
}

}  // namespace

SaverOptions ParseSaverOptions(int argc, const char* const* argv, const char* hostWindow) {
  SaverOptions options;
  bool root = false;
  bool haveId = false;
  std::uint64_t id = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--root") == 0 || std::strcmp(arg, "-root") == 0) {
      root = true;
    } else if (std::strcmp(arg, "--window-id") == 0 || std::strcmp(arg, "-window-id") == 0) {
      if (i + 1 >= argc) {
        options.error = std::string(arg) + " needs a window id";
        return options;
      }
      if (!ParseWindowId(argv[++i], id)) {
        options.error = std::string("not a window id: \"") + argv[i] + "\"";
        return options;
      }
      haveId = true;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options.help = true;
    } else {
      std::string note;
      switch (ReadSaverSetting(argc, argv, i, options.settings, note)) {
        case SettingRead::kRead:
          if (!note.empty()) options.notes.push_back(note);
          break;
        case SettingRead::kRefused:
          // On refusal the note holds the reason, so it becomes the error text.
          options.error = note;
          return options;
        case SettingRead::kNotASetting:
          options.error = std::string("unknown argument \"") + arg + "\"";
          return options;
      }
    }
  }
  // An empty variable counts as unset, but a malformed one is an error even where --window-id gave
  // a good id.
  if (hostWindow != nullptr && *hostWindow != '\0') {
    if (!ParseWindowId(hostWindow, id)) {
      options.error = std::string("XSCREENSAVER_WINDOW is not a window id: \"") + hostWindow + "\"";
      return options;
    }
    options.target = {platform::SaverTarget::kWindow, id};
  } else if (haveId) {
    options.target = {platform::SaverTarget::kWindow, id};
  } else if (root) {
    options.target = {platform::SaverTarget::kRoot, 0};
  }
  return options;
}
