// When a window without the system's own paint messages paints
// (PaintGate, window.h): owed, mapped, seen and a frame asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/window.h"

namespace {

using platform::PaintGate;

// The gate remembers three of these conditions between calls, while mapped is handed to Due each
// time. A paint is due when all four hold; the rows from the third to the fifth each turn off just
// one of the others while a paint is owed.
struct GateCase {
  const char* what;
  bool owed, mapped, seen, frameWanted;
  bool due;
};

TEST(PaintGate, APaintIsDueOnlyWhenOwedAndAllowed) {
  const GateCase cases[] = {
      {"owed, mapped, seen, a frame wanted", true, true, true, true, true},
      {"nothing owed", false, true, true, true, false},
      {"unmapped", true, false, true, true, false},
      {"fully covered or on a hidden workspace", true, true, false, true, false},
      {"the last frame not yet taken by the compositor", true, true, true, false, false},
      {"covered and no frame wanted", true, true, false, false, false},
  };
  for (const GateCase& c : cases) {
    PaintGate gate;
    if (c.owed) gate.Owe();
    // A new gate already counts as seen, so passing true here is no change and adds no debt. The
    // "nothing owed" row depends on that: going from hidden to seen would make a paint owed by
    // itself.
    gate.NoteSeen(c.seen);
    gate.NoteFrameWanted(c.frameWanted);
    EXPECT_EQ(gate.Seen(), c.seen) << c.what;
    EXPECT_EQ(gate.Due(c.mapped), c.due) << c.what;
  }
}

TEST(PaintGate, AWindowCountsAsSeenAndReadyUntilToldOtherwise) {
  PaintGate gate;
  EXPECT_TRUE(gate.Seen());
  EXPECT_FALSE(gate.Due(true));
  gate.Owe();
  EXPECT_TRUE(gate.Due(true));
}

TEST(PaintGate, APaintOwedWhileHiddenIsDoneOnceSeenAgain) {
  PaintGate gate;
  gate.NoteSeen(false);
  gate.Owe();
  gate.Owe();  // several invalidations give one paint
  EXPECT_FALSE(gate.Due(true));
  gate.NoteSeen(true);
  EXPECT_TRUE(gate.Due(true));
  // One Done settles both Owe calls, as the debt is a flag and not a count.
  gate.Done();
  EXPECT_FALSE(gate.Due(true));
}

TEST(PaintGate, AWindowSeenAgainOwesAPaintEvenWithoutAnInvalidation) {
  PaintGate gate;
  gate.NoteSeen(false);
  EXPECT_FALSE(gate.Owed());
  gate.NoteSeen(true);
  EXPECT_TRUE(gate.Due(true));
  // Seen all along: nothing new to show.
  PaintGate shown;
  shown.NoteSeen(true);
  EXPECT_FALSE(shown.Owed());
}

TEST(PaintGate, AFrameAskedForAgainLetsTheOwedPaintThrough) {
  PaintGate gate;
  gate.Owe();
  // A frame not wanted holds the paint back but keeps the debt, so Due turns false while Owed
  // stays true.
  gate.NoteFrameWanted(false);
  EXPECT_FALSE(gate.Due(true));
  EXPECT_TRUE(gate.Owed());
  gate.NoteFrameWanted(true);
  EXPECT_TRUE(gate.Due(true));
}

class BareForm : public TForm {
 public:
  void Publish(Published&) override {}
};

// A window with no window system behind it: only FormWindow's rules.
class BareWindow : public platform::FormWindow {
 public:
  explicit BareWindow(TForm& form) : FormWindow(form) {}
  void CaptionChanged() override {}
  void BoundsChanged() override {}
  void Show() override {}
  // Fixed at true here and in Showing, so the test below changes only whether the window is seen.
  bool Shown() const override { return true; }
  bool Showing() const override { return true; }
  void StatusBarChanged(const platform::StatusBarLayout&) override {}
  void Invalidate() override {}
  bool CaptureClient(int&, int&, std::vector<std::uint8_t>&) override { return false; }
  bool GlGetDc(void*&) override { return false; }
  bool GlReleaseDc(void*) override { return false; }
  // 0 is the Win32 answer for no matching pixel format.
  int GlChooseFormat(void*, const PIXELFORMATDESCRIPTOR&, std::string&) override { return 0; }
  bool GlSetFormat(void*, int, const PIXELFORMATDESCRIPTOR*, std::string&) override {
    return false;
  }
  void* GlCreateContext(void*, std::string&) override { return nullptr; }
  bool GlMakeCurrent(void*, void*, std::string&) override { return false; }
  bool GlSwap(void*) override { return false; }
};

TEST(PaintGate, TheTimersWaitForTheFirstPaintOnlyOfAWindowThatMayBeSeen) {
  BareForm form;
  BareWindow window(form);
  // The same 1000 is passed to each MillisecondsTimersHeld call below, so no time passes and a
  // drop to 0 comes from the window's state. That function is static yet follows what this window
  // is told, so it reads state beyond a single object.
  window.NoteShown(1000);
  EXPECT_GT(platform::FormWindow::MillisecondsTimersHeld(1000), 0);
  // Mapped fully covered: its first paint waits for it to be uncovered,
  // and the timers do not.
  window.NoteSeen(false);
  EXPECT_FALSE(window.FirstPaintOwed());
  EXPECT_EQ(platform::FormWindow::MillisecondsTimersHeld(1000), 0);
  EXPECT_FALSE(window.PaintDue());
  window.NoteSeen(true);
  // Being covered only put the first paint off; once the window is seen, it is owed again.
  EXPECT_TRUE(window.FirstPaintOwed());
  EXPECT_TRUE(window.PaintDue());
  window.DeliverPaint();
  EXPECT_FALSE(window.PaintDue());
  // The window is still seen here, so this 0 comes from the delivered paint, unlike the earlier
  // one, which came from being covered.
  EXPECT_EQ(platform::FormWindow::MillisecondsTimersHeld(1000), 0);
}

}  // namespace
