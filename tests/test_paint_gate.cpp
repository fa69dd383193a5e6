// When a window without the system's own paint messages paints
// (PaintGate, window.h): owed, mapped, seen and a frame asked for. A
// window's first paint and the timers' hold for it: tests/null/test_loop.cpp.
#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

using platform::PaintGate;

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
  gate.NoteFrameWanted(false);
  EXPECT_FALSE(gate.Due(true));
  EXPECT_TRUE(gate.Owed());
  gate.NoteFrameWanted(true);
  EXPECT_TRUE(gate.Due(true));
}

}  // namespace
