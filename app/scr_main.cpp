// The lattice as a Windows screen saver (vellumrig.scr), started by Windows
// as the command line says (scr_command_line.h): full screen over every
// monitor until the user comes back, the preview in the Screen Saver
// Settings dialog until its window goes, or a box saying that there are no
// settings. The same form and scene as the embedded saver.
//
// Exit status: 0; 2 for a preview whose window is not a live window (no
// window is made); 1 with one line on stderr when the window or its OpenGL
// context cannot be had.
#include "app/saver_form.h"
#include "app/scr_command_line.h"
#include "platform/platform.h"
#include "platform/saver_window.h"

int main() {
  const std::u16string commandLine = platform::SaverCommandLine();
  const ScrCommand command = ParseScrCommandLine(ScrArguments(commandLine));
  platform::SaverTarget target;
  switch (command.mode) {
    case ScrCommand::Mode::kPasswordChange:
      return 0;
    case ScrCommand::Mode::kSettings:
      platform::ShowSaverMessage(command.hasHandle ? command.handle : 0, "Vellumrig",
                                 "Vellumrig screen saver\n\nIt has no settings to change.");
      return 0;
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
  // The settings' defaults, until a settings dialog gives others.
  TSaverForm::UseSettings(SaverSettings{});
  platform::UseSaverWindow(target);
  Application->Initialize();
  Application->CreateForm(SaverForm);
  Application->Run();
  return 0;
}
