// platform/win32/saver_services.h, through win32.h.
#include "platform/win32/saver_services.h"

#include "platform/win32/win32.h"

namespace platform {

std::u16string SaverCommandLine() { return win32::CommandLine(); }

bool SaverHostAlive(std::uint64_t window) { return win32::LiveWindow(window); }

// The mutex handle stays open until the process ends, so a second call in the same process gets
// false too.
bool ClaimFullScreenSaver() { return win32::CreateNamedMutex("VellumrigFullScreenSaver"); }

namespace {

// A live window's handle, or null (the desktop).
win32::Handle Owner(std::uint64_t owner) {
  // Zero or a dead handle becomes null here, so the dialog opens without an owner.
  return win32::LiveWindow(owner)
             ? reinterpret_cast<win32::Handle>(static_cast<std::uintptr_t>(owner))
             : nullptr;
}

}  // namespace

std::vector<UserValue> ReadUserValues(const std::string& key,
                                      const std::vector<std::string>& names) {
  // Results stay in the order of `names`, one for each, even when the key cannot be opened;
  // callers can match them by index.
  std::vector<UserValue> values;
  for (const win32::UserDword& d : win32::ReadUserDwords(key, names)) {
    UserValue v;
    v.type = d.type == win32::UserDword::kDword   ? UserValue::kDword
             : d.type == win32::UserDword::kOther ? UserValue::kOther
                                                  : UserValue::kMissing;
    v.value = d.value;
    values.push_back(v);
  }
  return values;
}

bool WriteUserValues(const std::string& key,
                     const std::vector<std::pair<std::string, std::uint32_t>>& values) {
  // A failed value does not stop the ones after it, so false may still leave some values written.
  return win32::WriteUserDwords(key, values);
}

DialogResult RunSettingsDialog(std::uint64_t owner, SettingsDialog& dialog) {
  // The dialog works on this copy, built in the same order as `dialog.controls` so that indexes
  // match on the way back.
  win32::DialogLayout layout;
  layout.title = dialog.title;
  layout.valueText = dialog.valueText;
  for (const SettingsControl& c : dialog.controls) {
    win32::DialogControl d;
    d.slider = c.slider;
    d.label = c.label;
    d.min = c.min;
    d.max = c.max;
    d.page = c.page;
    d.position = c.position;
    d.defaultPosition = c.defaultPosition;
    layout.controls.push_back(d);
  }
  const int result = win32::RunSettingsDialog(Owner(owner), layout);
  if (result < 0) return DialogResult::kFailed;
  if (result == 0) return DialogResult::kCancelled;
  // Only OK reaches this point; on cancel or failure the caller's positions stay as they were.
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    dialog.controls[i].position = layout.controls[i].position;
  }
  return DialogResult::kOk;
}

}  // namespace platform
