// gtest before Xlib, whose macros (None) would clash with its names.
#include <gtest/gtest.h>

#include "platform/x11/fullscreen.h"

namespace {

// Runs a table of window manager abilities and monitor counts through ChooseCoverMethod and
// compares the method chosen for each row with the expected one.
TEST(Fullscreen, TheCoverMethodFollowsTheWindowManagersAbilities) {
  using platform::CoverMethod;
  struct Case {
    bool running, fullscreenMonitors, above;
    std::size_t monitors;
    CoverMethod method;
  };
  // The rows show the precedence: without a running window manager kSelf wins whatever else is
  // set, one monitor gives kFullscreen, and with more monitors fullscreenMonitors is preferred to
  // above, with kFullscreen left when both are false.
  const Case cases[] = {
      {false, false, false, 1, CoverMethod::kSelf},
      {false, true, true, 2, CoverMethod::kSelf},
      {true, true, true, 1, CoverMethod::kFullscreen},
      {true, false, false, 1, CoverMethod::kFullscreen},
      {true, true, true, 2, CoverMethod::kFullscreenMonitors},  // icewm, xfwm4
      {true, true, false, 3, CoverMethod::kFullscreenMonitors},
      {true, false, true, 2, CoverMethod::kSpan},         // openbox, fluxbox
      {true, false, false, 2, CoverMethod::kFullscreen},  // i3
  };
  for (const Case& c : cases) {
    platform::WindowManagerTraits wm;
    wm.running = c.running;
    wm.fullscreenMonitors = c.fullscreenMonitors;
    wm.above = c.above;
    EXPECT_EQ(platform::ChooseCoverMethod(wm, c.monitors), c.method)
        << c.running << c.fullscreenMonitors << c.above << " " << c.monitors;
  }
}

}  // namespace
