// The lattice as an embedded screen saver: drawn into the window a
// screen-saver host hands over (or the root window, or a window of its own),
// turning one degree about each axis every 12 ms, until a termination signal
// comes (it then ends by that signal) or the window is destroyed (status 0).
// It takes no input.
#include <cstdio>
#include <cstdlib>

#include "app/saver.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "scene/view_state.h"

namespace {

constexpr std::uint32_t kAnimationIntervalMs = 12;

void Run() {
  int width = 0, height = 0;
  platform::SaverWindowSize(width, height);
  SetInitialGlState();
  SetViewStateDefaults();
  ApplyViewTransform(width, height);
  AnimationClock clock(GetTickCount(), kAnimationIntervalMs);
  bool paint = true;
  for (;;) {
    if (paint) {
      if (DrawScene()) platform::SaverShowFrame();
      paint = false;
    }
    // Timer ticks only when nothing else waits, as in the program's own
    // message loop: a resize or an exposure is drawn first.
    switch (platform::WaitSaverEvent(static_cast<int>(clock.MsUntilTick(GetTickCount())))) {
      case platform::SaverEvent::kStop:
        return;
      case platform::SaverEvent::kResized:
        platform::SaverWindowSize(width, height);
        ApplyViewTransform(width, height);
        paint = true;
        break;
      case platform::SaverEvent::kExposed:
        paint = true;
        break;
      case platform::SaverEvent::kTimeout:
        if (clock.TakeTick(GetTickCount())) {
          StepAnimation();
          ApplyViewTransform(width, height);
          paint = true;
        }
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const SaverOptions options = ParseSaverOptions(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
  if (!options.error.empty()) {
    std::fprintf(stderr, "vellumrig-saver: %s\n%s", options.error.c_str(), kSaverUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kSaverUsage, stdout);
    return 0;
  }
  platform::OpenSaverWindow(options.target);
  Run();
  platform::CloseSaverWindow();
  // Stopped by a signal, the saver ends by it once everything is closed.
  platform::RaiseStopSignal();
  return 0;
}
