// The portable rules of the POSIX loop and of FormWindow's delivery, run
// through the null backend (platform/null/): events queued as a window
// system would send them, a clock the test sets.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/form_description.h"
#include "platform/form_internals.h"
#include "platform/forms.h"
#include "platform/null/null_backend.h"
#include "platform/posix/loop.h"

namespace {

using platform::NullEvent;
using platform::NullQueueEvent;
using platform::NullWindow;
using Kind = NullEvent::Kind;

// The form under test. Its handlers, most of them attached in NullLoop::SetUp, append a word to
// heard for each event that gets through, so a test can compare both what arrived and in which
// order.
class TLoopForm : public TForm {
 public:
  static constexpr const char* ClassName = "TLoopForm";
  TStatusBar* StatusBar1 = nullptr;
  TTimer* Timer1 = nullptr;
  std::vector<std::string> heard;  // what reached the form, in order

  // The names given here must match those in kDescription: the two objects and the OnTimer
  // handler. The tests use StatusBar1 and Timer1 straight after CreateForm and rely on their being
  // set by then.
  void Publish(Published& table) override {
    table.AddField("StatusBar1", StatusBar1);
    table.AddField("Timer1", Timer1);
    table.AddHandler("Timer1Timer", this, &TLoopForm::Timer1Timer);
  }
  // Escape is the one key that closes this form. The QuitPending tests use it against 'H', which
  // is an ordinary key.
  bool ClosesOnKey(Word key) const override { return key == VK_ESCAPE; }
  void Timer1Timer(TObject*) { heard.push_back("tick"); }
};

// 320 x 240 pixels, a hidden status bar 19 pixels high, a 12 ms timer.
const char kDescription[] = R"(object LoopForm: TLoopForm
  ClientWidth = 320
  ClientHeight = 240
  object StatusBar1: TStatusBar
    Height = 19
    Visible = false
    item
      Width = 100
    end
  end
  object Timer1: TTimer
    Interval = 12
    Enabled = true
    OnTimer = Timer1Timer
  end
end
)";

// A button that is neither left nor right reads as "middle". With At appended, a right release at
// 9,9 becomes "right up 9,9".
std::string Button(TMouseButton b, bool down) {
  const char* name = b == mbLeft ? "left" : b == mbRight ? "right" : "middle";
  return std::string(name) + (down ? " down" : " up");
}

class NullLoop : public ::testing::Test {
 protected:
  // The description is registered before the form that needs it is created, and the clock is set
  // before Show, so the window counts as shown at 1000 ms. The window is left shown but not
  // mapped, which the first-paint tests depend on; the others call MapAndPaint.
  void SetUp() override {
    platform::RegisterEmbeddedFormDescription(TLoopForm::ClassName, kDescription);
    platform::NullSetClockMs(1000);
    Application->Initialize();
    Application->CreateForm(form);
    form->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
      form->heard.push_back("key " + std::to_string(key));
    };
    form->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
      form->heard.push_back(Button(b, true) + At(x, y));
    };
    form->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
      form->heard.push_back(Button(b, false) + At(x, y));
    };
    form->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
      form->heard.push_back("move" + At(x, y));
    };
    // One entry per call, so the number of entries is the number of whole notches delivered.
    form->OnMouseWheelUp = [this](TObject*, TShiftState, TPoint, bool&) {
      form->heard.push_back("wheel up");
    };
    form->OnMouseWheelDown = [this](TObject*, TShiftState, TPoint, bool&) {
      form->heard.push_back("wheel down");
    };
    form->OnPaint = [this](TObject*) { form->heard.push_back("paint"); };
    form->Show();
    window = NullWindow::Of(*form);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { Application->Shutdown(); }

  static std::string At(int x, int y) { return " " + std::to_string(x) + "," + std::to_string(y); }
  // The window mapped and painted, the ticks that came with it forgotten.
  void MapAndPaint() {
    window->Map();
    Application->ProcessMessages();
    form->heard.clear();
  }
  static NullEvent Key(Word key) {
    NullEvent e;
    e.kind = Kind::kKey;
    e.key = key;
    return e;
  }
  // Motion and wheel events leave button and down at their defaults; only kButton callers set
  // them.
  static NullEvent Pointer(Kind kind, int x, int y, TMouseButton button = mbLeft,
                           bool down = false) {
    NullEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    e.down = down;
    return e;
  }
  // Positive units turn the wheel up and negative ones down; WHEEL_DELTA units make one notch.
  static NullEvent Wheel(int units) {
    NullEvent e = Pointer(Kind::kWheel, 10, 10);
    e.wheel = units;
    return e;
  }
  static NullEvent Of(Kind kind) {
    NullEvent e;
    e.kind = kind;
    return e;
  }

  TLoopForm* form = nullptr;
  // Belongs to the form's current window handle, so it has to be fetched again once that handle is
  // destroyed and the form shown anew.
  NullWindow* window = nullptr;
};

using Heard = std::vector<std::string>;

TEST_F(NullLoop, WhileTheBoxIsOpenOnlyARightButtonReleaseReachesTheForm) {
  MapAndPaint();
  // The lists below are compared exactly, so a tick among the events would break them.
  form->Timer1->SetEnabled(false);
  for (const NullEvent& e :
       {Key('H'), Pointer(Kind::kButton, 5, 6, mbLeft, true), Pointer(Kind::kMotion, 7, 8),
        Wheel(WHEEL_DELTA), Pointer(Kind::kButton, 5, 6, mbLeft, false),
        Pointer(Kind::kButton, 9, 9, mbRight, true), Pointer(Kind::kButton, 9, 9, mbRight, false),
        Of(Kind::kDismissBox), Key('J')}) {
    NullQueueEvent(e);
  }
  // ShowMessage returns only once the box is dismissed, so everything that should happen meanwhile
  // is queued beforehand. It works through the queue up to kDismissBox and leaves Key('J') behind,
  // which the later ProcessMessages delivers as "key 74".
  ShowMessage("help");
  EXPECT_EQ(platform::NullBoxesShown(), 1);
  EXPECT_EQ(platform::NullLastBoxText(), "help");
  EXPECT_EQ(form->heard, (Heard{"right up 9,9"}));
  // What came after the box was dismissed is the form's once it is gone.
  Application->ProcessMessages();
  EXPECT_EQ(form->heard, (Heard{"right up 9,9", "key 74"}));
}

TEST_F(NullLoop, TimersAndPaintsGoOnWhileTheBoxIsOpen) {
  MapAndPaint();
  window->Invalidate();
  NullEvent dismiss = Of(Kind::kDismissBox);
  // The dismissal lies 100 ms ahead, and the test does not move the clock itself: the waiting loop
  // has to. That leaves room for the 12 ms timer to fall due several times before the box goes.
  dismiss.atMs = platform::NullClockMs() + 100;
  NullQueueEvent(dismiss);
  ShowMessage("help");
  // At least two entries rather than an exact list, so the number of ticks in the 100 ms stays
  // open while the paint must still come first.
  ASSERT_GE(form->heard.size(), 2u);
  EXPECT_EQ(form->heard.front(), "paint");
  EXPECT_EQ(form->heard.back(), "tick");
  EXPECT_GE(platform::NullClockMs(), dismiss.atMs);
}

TEST_F(NullLoop, TheStatusBarKeepsItsClicksAndMovesButNotTheRightReleaseNorTheWheel) {
  MapAndPaint();
  form->Timer1->SetEnabled(false);
  form->StatusBar1->SetVisible(true);
  EXPECT_GT(window->statusBarChanges(), 0);
  // 240 - 19 = 221, so the bar covers rows 221 to 239 and row 220 is the last that belongs to the
  // form alone.
  const int bar = 240 - 19;  // the bar's top row
  for (const NullEvent& e :
       {Pointer(Kind::kButton, 30, bar, mbLeft, true),
        Pointer(Kind::kButton, 30, bar, mbLeft, false), Pointer(Kind::kMotion, 31, bar + 5),
        Pointer(Kind::kButton, 32, bar + 5, mbRight, true),
        Pointer(Kind::kButton, 33, bar + 5, mbRight, false), Wheel(-WHEEL_DELTA),
        Pointer(Kind::kButton, 34, bar - 1, mbLeft, true)}) {
    NullQueueEvent(e);
  }
  Application->ProcessMessages();
  // The four are the left press, the left release, the move and the right press. The right release
  // at row 226 goes to the form, as does the left press at row 220, just above the bar.
  EXPECT_EQ(window->barEvents(), 4);
  EXPECT_EQ(form->heard, (Heard{"right up 33," + std::to_string(bar + 5), "wheel down",
                                "left down 34," + std::to_string(bar - 1)}));
  // Hidden again, the bar keeps nothing.
  form->StatusBar1->SetVisible(false);
  form->heard.clear();
  NullQueueEvent(Pointer(Kind::kButton, 30, bar, mbLeft, true));
  Application->ProcessMessages();
  EXPECT_EQ(form->heard, (Heard{"left down 30," + std::to_string(bar)}));
}

// With WHEEL_DELTA at 120, one report of 60 gives nothing, two give one notch and a single 240
// gives two. In the mixed case 60, -60, 60 no direction gathers a full 120, so nothing is heard.
TEST_F(NullLoop, WheelUnitsAddUpToWholeNotchesInEachDirection) {
  MapAndPaint();
  form->Timer1->SetEnabled(false);
  const struct {
    std::vector<int> units;
    Heard heard;
  } cases[] = {
      {{WHEEL_DELTA / 2}, {}},
      {{WHEEL_DELTA / 2, WHEEL_DELTA / 2}, {"wheel up"}},
      {{-WHEEL_DELTA / 2, -WHEEL_DELTA / 2}, {"wheel down"}},
      {{2 * WHEEL_DELTA}, {"wheel up", "wheel up"}},
      {{WHEEL_DELTA / 2, -WHEEL_DELTA / 2, WHEEL_DELTA / 2}, {}},
      {{WHEEL_DELTA / 4, WHEEL_DELTA / 4, WHEEL_DELTA / 4, WHEEL_DELTA / 4}, {"wheel up"}},
  };
  for (const auto& c : cases) {
    // A fresh window each case: what a case leaves pending stays out of the next.
    platform::FormInternals::DestroyHandle(*form);
    form->Show();
    // DestroyHandle ended the window the old pointer referred to, and Show made another.
    window = NullWindow::Of(*form);
    MapAndPaint();
    for (int u : c.units) NullQueueEvent(Wheel(u));
    Application->ProcessMessages();
    // Reading units[0] needs every case to hold at least one report.
    EXPECT_EQ(form->heard, c.heard) << c.units.size() << " reports, first " << c.units[0];
  }
}

TEST_F(NullLoop, OnlyAWindowThatMayBeSeenOwesItsFirstPaint) {
  // Shown but unmapped, the window already owes its first paint, though there is nothing to paint
  // on yet. Owed is what holds the timers; due is what lets a paint be delivered.
  EXPECT_TRUE(window->FirstPaintOwed());
  EXPECT_EQ(window->ShownAtMs(), 1000u);
  EXPECT_FALSE(window->PaintDue());  // not mapped yet
  window->Map();
  // Mapped fully covered: its first paint waits for it to be uncovered.
  window->NoteSeen(false);
  EXPECT_FALSE(window->FirstPaintOwed());
  EXPECT_FALSE(window->PaintDue());
  window->NoteSeen(true);
  EXPECT_TRUE(window->FirstPaintOwed());
  EXPECT_TRUE(window->PaintDue());
  window->DeliverPaint();
  EXPECT_FALSE(window->PaintDue());
  EXPECT_FALSE(window->FirstPaintOwed());
}

TEST_F(NullLoop, TimersWaitForAShownWindowsFirstPaint) {
  // Shown, not yet mapped: the 12 ms timer is held.
  platform::NullSetClockMs(1000 + 500);
  Application->ProcessMessages();
  EXPECT_EQ(form->heard, Heard{});
  // The hold ends 10000 ms after the window was shown at 1000, that is at 11000, so at 1500 there
  // are 9500 ms left.
  EXPECT_EQ(platform::MillisecondsTimersHeld(1500), 10000 - 500);
  // Mapped: the paint comes first, the tick in the same round after it.
  window->Map();
  Application->ProcessMessages();
  EXPECT_EQ(form->heard, (Heard{"paint", "tick"}));
  EXPECT_EQ(platform::MillisecondsTimersHeld(1500), 0);
}

TEST_F(NullLoop, ARoundPaintsOneWindowSoThatTimersDoNotWaitForEveryPaint) {
  TLoopForm* second = nullptr;
  Application->CreateForm(second);
  // Only the first form's timer may tick, and the second form's paint is written to the first
  // form's list, so that one list shows the order across both windows.
  second->Timer1->SetEnabled(false);
  second->OnPaint = [this](TObject*) { form->heard.push_back("paint second"); };
  second->Show();
  NullWindow::Of(*second)->Map();
  MapAndPaint();
  // Both owe a paint and the timer is due: the oldest window paints, the
  // timer ticks, and the other window paints in the next round.
  platform::NullSetClockMs(platform::NullClockMs() + 12);
  window->Invalidate();
  NullWindow::Of(*second)->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(form->heard, (Heard{"paint", "tick", "paint second"}));
}

TEST_F(NullLoop, TimersRunWithoutTheFirstPaintOfAWindowNeverMappedAfterTheHold) {
  // One millisecond short of the end of the hold, the timer is still kept back.
  platform::NullSetClockMs(1000 + 9999);
  Application->ProcessMessages();
  EXPECT_EQ(form->heard, Heard{});
  platform::NullSetClockMs(1000 + 10000);
  Application->ProcessMessages();
  // Some 833 intervals of 12 ms have passed, yet a single tick is heard: missed ticks are not made
  // up.
  EXPECT_EQ(form->heard, Heard{"tick"});
}

TEST_F(NullLoop, AWindowKnownNotToBeSeenHoldsNoTimer) {
  // A window known to be out of sight owes no first paint, so the timer runs at its first 12 ms
  // instead of waiting out the hold.
  window->NoteSeen(false);
  platform::NullSetClockMs(1000 + 12);
  Application->ProcessMessages();
  EXPECT_EQ(form->heard, Heard{"tick"});
}

TEST_F(NullLoop, QuitPendingSeesAClosingMainForm) {
  EXPECT_FALSE(QuitPending());
  form->Close();
  EXPECT_TRUE(QuitPending());
}

TEST_F(NullLoop, QuitPendingSeesAQueuedCloseOrClosingKeyAndTakesNothing) {
  MapAndPaint();
  form->Timer1->SetEnabled(false);
  const struct {
    const char* what;
    NullEvent event;
    bool pending;
  } cases[] = {
      {"the window manager's close", Of(Kind::kClose), true},
      {"a key that closes the form", Key(VK_ESCAPE), true},
      {"another key", Key('H'), false},
      {"a click", Pointer(Kind::kButton, 1, 1, mbLeft, true), false},
  };
  for (const auto& c : cases) {
    // QuitPending takes nothing from the queue, so without this a closing event from one case
    // would still be there to answer for the next.
    platform::NullClearEvents();
    // An ordinary key goes in front, so the answer must come from looking past the head of the
    // queue.
    NullQueueEvent(Key('H'));
    NullQueueEvent(c.event);
    EXPECT_EQ(QuitPending(), c.pending) << c.what;
    EXPECT_EQ(QuitPending(), c.pending) << c.what << ", asked again";
  }
  // It only looked: the loop still hands the key to the form, which closes
  // on the window manager's request.
  platform::NullClearEvents();
  NullQueueEvent(Key('H'));
  NullQueueEvent(Of(Kind::kClose));
  ASSERT_TRUE(QuitPending());
  Application->ProcessMessages();
  EXPECT_EQ(form->heard, Heard{"key 72"});
  EXPECT_TRUE(form->Closing());
}

TEST_F(NullLoop, QuitPendingIgnoresAClosingKeyWhileTheBoxIsOpen) {
  MapAndPaint();
  form->Timer1->SetEnabled(false);
  // Replaces the handler from SetUp. It runs inside ShowMessage, while the Escape key queued below
  // belongs to the box and not to the form.
  form->OnPaint = [](TObject*) {
    // Asked from a paint while the box is open, as a long frame does.
    EXPECT_FALSE(QuitPending());
  };
  window->Invalidate();
  NullQueueEvent(Key(VK_ESCAPE));
  NullQueueEvent(Of(Kind::kDismissBox));
  ShowMessage("help");
  platform::NullClearEvents();
  NullQueueEvent(Key(VK_ESCAPE));
  // The same key with no box open does count, which shows that the box made the difference.
  EXPECT_TRUE(QuitPending());
}

TEST_F(NullLoop, QuitPendingSeesATerminationSignalUntilTheLoopTakesIt) {
  MapAndPaint();
  form->Timer1->SetEnabled(false);
  // raise returns only after the signal handler has run, so the signal is already noted when
  // QuitPending is asked.
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_TRUE(QuitPending());
  EXPECT_TRUE(QuitPending());
  // The signal alone does not close the form; that happens when the loop takes it in
  // ProcessMessages.
  EXPECT_FALSE(form->Closing());
  Application->ProcessMessages();
  EXPECT_TRUE(form->Closing());
}

}  // namespace
