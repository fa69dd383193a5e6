// The screen saver's window on Windows (saver_window.h): a form's
// Win32Window as the preview's child window or over every monitor, and
// what the saver asks of the system beside it, through win32.h.
#include "platform/saver_window.h"

#include "platform/win32/win32.h"
#include "platform/win32/win32_window.h"

namespace platform {
namespace {

bool g_saverPending = false;
SaverTarget g_target;

}  // namespace

void UseSaverWindow(const SaverTarget& target) {
  g_target = target;
  g_saverPending = true;
}

// Windows has no termination signals of the POSIX kind.
void RaiseStopSignal() {}

bool Win32Window::TakeSaverTarget(SaverTarget& target) {
  if (!g_saverPending) return false;
  g_saverPending = false;
  target = g_target;
  return true;
}

std::vector<SaverViewport> SaverViewports(int width, int height) {
  if (g_target.kind != SaverTarget::kFullScreen) return {SaverViewport{0, 0, width, height}};
  std::vector<SaverViewport> views;
  for (const win32::ScreenRect& monitor : win32::Monitors()) {
    views.push_back(SaverViewport{monitor.left, height - (monitor.top + monitor.height),
                                  monitor.width, monitor.height});
  }
  if (views.empty()) views.push_back(SaverViewport{0, 0, width, height});
  return views;
}

std::u16string SaverCommandLine() { return win32::CommandLine(); }

bool SaverHostAlive(std::uint64_t window) { return win32::LiveWindow(window); }

bool ClaimFullScreenSaver() { return win32::CreateNamedMutex("VellumrigFullScreenSaver"); }

namespace {

// A live window's handle, or null (the desktop).
win32::Handle Owner(std::uint64_t owner) {
  return win32::LiveWindow(owner)
             ? reinterpret_cast<win32::Handle>(static_cast<std::uintptr_t>(owner))
             : nullptr;
}

}  // namespace

std::vector<UserValue> ReadUserValues(const std::string& key,
                                      const std::vector<std::string>& names) {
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
  return win32::WriteUserDwords(key, values);
}

DialogResult RunSettingsDialog(std::uint64_t owner, SettingsDialog& dialog) {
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
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    dialog.controls[i].position = layout.controls[i].position;
  }
  return DialogResult::kOk;
}

}  // namespace platform
