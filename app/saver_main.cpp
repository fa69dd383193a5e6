// The lattice as an embedded screen saver: drawn into the window a
// screen-saver host hands over (or the root window, or a window of its own),
// as the command line's settings say, until a termination signal comes (it
// then ends by that signal) or the window is destroyed (status 0). On X11 it
// takes no input. Without a window named, on a Wayland compositor, it
// covers every output and ends on input itself (status 0).
#include <cstdio>
#include <cstdlib>

#include "app/saver.h"
#include "app/saver_form.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const SaverOptions options = ParseSaverOptions(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
  if (!options.error.empty()) {
    std::fprintf(stderr, "vellumrig-saver: %s\n%s", options.error.c_str(), kSaverUsage.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kSaverUsage.c_str(), stdout);
    return 0;
  }
  for (const std::string& note : options.notes) {
    std::fprintf(stderr, "vellumrig-saver: %s\n", note.c_str());
  }
  TSaverForm::UseSettings(options.settings);
  platform::UseSaverWindow(options.target);
  Application->Initialize();
  Application->CreateForm(SaverForm);
  Application->Run();
  // Stopped by a signal, the saver ends by it once everything is closed.
  platform::RaiseStopSignal();
  return 0;
}
