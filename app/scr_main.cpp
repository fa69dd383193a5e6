// The lattice as a Windows screen saver (vellumrig.scr), started by Windows
// as the command line says (scr_command_line.h): full screen over every
// monitor until the user comes back, the preview in the Screen Saver
// Settings dialog until its window goes, or its settings dialog. The same
// form and scene as the embedded saver, drawn with the settings the user
// keeps in the registry (scr_settings.h).
//
// Exit status: 0; 2 for a preview whose window is not a live window (no
// window is made); 1 with one line on stderr when the window or its OpenGL
// context cannot be had, or the settings dialog cannot be shown or its
// settings kept.
//
// With VELLUMRIG_TRACE_SETTINGS set, the full-screen saver and the preview
// write the settings they draw with on stderr, one line, for tests.
#include <cstdio>
#include <cstdlib>

#include "app/saver_form.h"
#include "app/scr_command_line.h"
#include "app/scr_settings.h"
#include "platform/platform.h"
#include "platform/saver_window.h"
#include "platform/sysutils.h"
#include "platform/win32/saver_services.h"

namespace {

std::vector<std::string> ValueNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kScrSettingCount; ++i) names.emplace_back(ScrValueName(i));
  return names;
}

SaverSettings StoredSettings() {
  const std::vector<platform::UserValue> values =
      platform::ReadUserValues(kScrSettingsKey, ValueNames());
  ScrStore store;
  for (int i = 0; i < kScrSettingCount && i < static_cast<int>(values.size()); ++i) {
    store[i].type = values[i].type == platform::UserValue::kDword   ? ScrStoredValue::kDword
                    : values[i].type == platform::UserValue::kOther ? ScrStoredValue::kOther
                                                                    : ScrStoredValue::kMissing;
    store[i].dword = values[i].value;
  }
  return ScrSettingsFromStore(store);
}

// The settings dialog, owned by `owner` (0: none); OK keeps its settings.
int RunSettings(std::uint64_t owner) {
  const std::array<int, kScrSettingCount> current = ScrPositions(StoredSettings());
  const std::array<int, kScrSettingCount> defaults = ScrPositions(SaverSettings{});
  platform::SettingsDialog dialog;
  dialog.title = "Vellumrig Settings";
  for (int i = 0; i < kScrSettingCount; ++i) {
    const ScrControl& c = ScrControlOf(i);
    platform::SettingsControl control;
    control.slider = c.slider;
    control.label = c.label;
    control.min = c.min;
    control.max = c.max;
    control.page = c.page;
    control.position = current[i];
    control.defaultPosition = defaults[i];
    dialog.controls.push_back(control);
  }
  const char separator = LocaleDecimalSeparator();
  dialog.valueText = [separator](std::size_t control, int position) {
    return ScrValueText(static_cast<int>(control), position, separator);
  };
  switch (platform::RunSettingsDialog(owner, dialog)) {
    case platform::DialogResult::kCancelled:
      return 0;
    case platform::DialogResult::kFailed:
      std::fprintf(stderr, "vellumrig.scr: cannot show the settings dialog\n");
      return 1;
    case platform::DialogResult::kOk:
      break;
  }
  std::array<int, kScrSettingCount> positions{};
  for (int i = 0; i < kScrSettingCount; ++i) positions[i] = dialog.controls[i].position;
  const std::array<std::uint32_t, kScrSettingCount> data =
      ScrStoreFromSettings(ScrSettingsFromPositions(positions));
  std::vector<std::pair<std::string, std::uint32_t>> values;
  for (int i = 0; i < kScrSettingCount; ++i) values.emplace_back(ScrValueName(i), data[i]);
  if (!platform::WriteUserValues(kScrSettingsKey, values)) {
    std::fprintf(stderr, "vellumrig.scr: cannot keep the settings in HKEY_CURRENT_USER\\%s\n",
                 kScrSettingsKey);
    return 1;
  }
  return 0;
}

}  // namespace

int main() {
  const std::u16string commandLine = platform::SaverCommandLine();
  const ScrCommand command = ParseScrCommandLine(ScrArguments(commandLine));
  platform::SaverTarget target;
  switch (command.mode) {
    case ScrCommand::Mode::kPasswordChange:
      return 0;
    case ScrCommand::Mode::kSettings:
      return RunSettings(command.hasHandle ? command.handle : 0);
    case ScrCommand::Mode::kPreview:
      if (!command.hasHandle || !platform::SaverHostAlive(command.handle)) return 2;
      target.kind = platform::SaverTarget::kWindow;
      target.window = command.handle;
      break;
    case ScrCommand::Mode::kFullScreen:
      // One at a time: a second one started meanwhile ends at once.
      if (!platform::ClaimFullScreenSaver()) return 0;
      target.kind = platform::SaverTarget::kFullScreen;
      break;
  }
  const SaverSettings settings = StoredSettings();
  if (std::getenv("VELLUMRIG_TRACE_SETTINGS") != nullptr) {
    std::fprintf(stderr,
                 "settings delay %d speed %g cubes %d size %g near %g depth %d light %d fps %d\n",
                 settings.delayUs, settings.speed, settings.cubes, double(settings.size),
                 double(settings.vNear), settings.depth, settings.light, settings.fps);
    std::fflush(stderr);
  }
  TSaverForm::UseSettings(settings);
  platform::UseSaverWindow(target);
  Application->Initialize();
  Application->CreateForm(SaverForm);
  Application->Run();
  return 0;
}
