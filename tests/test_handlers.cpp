// The hot keys, the mouse, the animation step and the status display, driven
// through the main window's real handlers with a real GL context.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/gl_fixture.h"

namespace {

// Calls the form's handlers, directly or through Press, and checks that the global view state, the
// timers, the status bar and the GL capabilities changed as expected. The tests rely on the
// fixture's starting point: size 0.03125, vNear 2.75, angles 70 and 30, lighting on, depth testing
// off and the animation timer stopped. Tests for input that must do nothing take a snapshot first
// and compare it with a later one. State that a handler can newly change has to enter the fields,
// Take and the comparison, or those tests will not notice it.
struct Snapshot {
  float vNear, angleY, angleX, lastX, lastY, size;
  bool dragging, depthOn, lightOn;
  std::uint32_t interval;
  bool timerOn, barVisible;
  GLboolean depthTest, lighting, light0, colorMaterial;

  // The initialisers match the fields by position, so both lists must keep one order; two swapped
  // floats would still compile. The :: is needed because the fields hide the globals of the same
  // name. Form1 must exist and its GL context must be current.
  static Snapshot Take() {
    return Snapshot{::vNear,
                    ::angleY,
                    ::angleX,
                    ::lastX,
                    ::lastY,
                    ::size,
                    ::dragging,
                    ::depthOn,
                    ::lightOn,
                    Form1->Timer2->Interval(),
                    Form1->Timer2->Enabled(),
                    Form1->StatusBar1->Visible(),
                    glIsEnabled(GL_DEPTH_TEST),
                    glIsEnabled(GL_LIGHTING),
                    glIsEnabled(GL_LIGHT0),
                    glIsEnabled(GL_COLOR_MATERIAL)};
  }
  // Floats are compared exactly, since input that does nothing must not even round a value. A NaN
  // in a field would make a snapshot unequal to itself.
  bool operator==(const Snapshot& o) const {
    return vNear == o.vNear && angleY == o.angleY && angleX == o.angleX && lastX == o.lastX &&
           lastY == o.lastY && size == o.size && dragging == o.dragging && depthOn == o.depthOn &&
           lightOn == o.lightOn && interval == o.interval && timerOn == o.timerOn &&
           barVisible == o.barVisible && depthTest == o.depthTest && lighting == o.lighting &&
           light0 == o.light0 && colorMaterial == o.colorMaterial;
  }
};

// GL fills the array column by column, so index 1 is the element below index 0, not beside it. The
// index must lie in 0 to 15.
float ModelViewElement(int index) {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  return m[index];
}

using KeyboardTest = MainWindowTest;

TEST_F(KeyboardTest, OneSwitchesDepthTestingAndRebuildsTheView) {
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  Press('1');
  EXPECT_TRUE(depthOn);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  Press('1', ssShift);  // modifiers are not looked at
  EXPECT_FALSE(depthOn);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(KeyboardTest, LSwitchesTheThreeLightingCapabilitiesTogether) {
  Press('L');
  EXPECT_FALSE(lightOn);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
  Press('L');
  EXPECT_TRUE(lightOn);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
}

TEST_F(KeyboardTest, TwoAndThreeHalveAndDoubleTheCubesExactly) {
  Press('2');
  EXPECT_EQ(size, 0.015625f);
  Press('3');
  Press('3');
  EXPECT_EQ(size, 0.0625f);
}

// The default size is 2^-5. After 144 halvings it is 2^-149, the smallest positive float; the next
// result, 2^-150, is a tie and rounds to even, which is 0. Upwards, 132 doublings reach 2^127 and
// the 133rd overflows to infinity. Neither key leads back from either end.
TEST_F(KeyboardTest, HalvingTo0IsForeverAndDoublingReachesInfinity) {
  int halvings = 0;
  while (size != 0) {
    Press('2');
    ++halvings;
  }
  EXPECT_EQ(halvings, 145);
  Press('3');
  EXPECT_EQ(size, 0.0f);

  // Doubling cannot leave 0, so the second half needs the defaults put back.
  SetViewStateDefaults();
  int doublings = 0;
  while (!std::isinf(size)) {
    Press('3');
    ++doublings;
  }
  EXPECT_EQ(doublings, 133);
  Press('2');
  EXPECT_TRUE(std::isinf(size));
}

// The keys apply HalvedInterval and DoubledInterval, whose cases are in
// test_commands.cpp; one case each shows the wiring.
TEST_F(KeyboardTest, FourHalvesTheIntervalRoundingToEven) {
  Form1->Timer2->SetInterval(7);
  Press('4');
  EXPECT_EQ(Form1->Timer2->Interval(), 4u);  // 3.5 rounded to even, not cut to 3
}

// Twice 2147483647 is 4294967294, one below the largest 32-bit value, so the first press still
// fits. The second would wrap to 4294967292, and the interval stays put instead.
TEST_F(KeyboardTest, FiveDoublesTheIntervalButNeverWraps) {
  Form1->Timer2->SetInterval(2147483647u);
  Press('5');
  EXPECT_EQ(Form1->Timer2->Interval(), 4294967294u);
  Press('5');
  EXPECT_EQ(Form1->Timer2->Interval(), 4294967294u);
}

TEST_F(KeyboardTest, TPausesAndResumesTheAnimation) {
  Form1->Timer2->SetEnabled(true);
  Press('T');
  EXPECT_FALSE(Form1->Timer2->Enabled());
  Press('T');
  EXPECT_TRUE(Form1->Timer2->Enabled());
  Form1->Timer2->SetEnabled(false);
}

TEST_F(KeyboardTest, UpAndDownMoveTheNearPlaneDownNoFurtherThanAQuarter) {
  Press(VK_UP);
  EXPECT_EQ(vNear, 3.0f);
  // The rebuilt matrix carries the new near plane: with the lattice turned
  // back to 0, its first element is the frustum's near / right.
  angleY = 0;
  angleX = 0;
  // The angles were assigned directly, so the matrix has to be rebuilt before it is read. The
  // expected 3.0 is near 3.0 over right 1.
  Form1->FormResize(nullptr);
  EXPECT_FLOAT_EQ(ModelViewElement(0), 3.0f);
  // A step is a quarter: eleven presses go from 3.0 to 0.25 and the other nine are held at the
  // floor. The hundred presses up then add exactly 25.
  for (int i = 0; i < 20; ++i) Press(VK_DOWN);
  EXPECT_EQ(vNear, 0.25f);
  Press(VK_DOWN);
  EXPECT_EQ(vNear, 0.25f);
  for (int i = 0; i < 100; ++i) Press(VK_UP);
  EXPECT_EQ(vNear, 25.25f);
}

TEST_F(KeyboardTest, HShowsAndHidesTheStatusBar) {
  Press('h');  // lower-case codes are not virtual keys; nothing happens
  EXPECT_FALSE(Form1->StatusBar1->Visible());
  Press('H');
  EXPECT_TRUE(Form1->StatusBar1->Visible());
  Press('H');
  EXPECT_FALSE(Form1->StatusBar1->Visible());
}

TEST_F(KeyboardTest, OtherKeysAndTheKeypadDoNothing) {
  const Snapshot before = Snapshot::Take();
  // The keypad digits are here because their codes differ from the main-row digits and arrows that
  // do act. 0 is what a key without a code yields, and 0xFFFF is the largest Word.
  const Word others[] = {0,
                         VK_NUMPAD0 + 1,
                         VK_NUMPAD0 + 4,
                         VK_NUMPAD0 + 8,
                         VK_NUMPAD0 + 2,
                         VK_ADD,
                         VK_SUBTRACT,
                         VK_NUMPAD_ENTER,
                         VK_RETURN,
                         VK_SPACE,
                         'A',
                         'Z',
                         '0',
                         '6',
                         VK_F1 + 1,
                         VK_LEFT,
                         VK_RIGHT,
                         0xFFFF};
  for (Word key : others) {
    Press(key);
    EXPECT_TRUE(Snapshot::Take() == before) << "key " << key;
  }
}

using AnimationTest = MainWindowTest;

// The step adds 1, then sets a result above 360 to 0 instead of subtracting 360. So 359 gives 360
// and stays, 359.5 passes 360 and becomes 0, and 500 becomes 0, not 141.
TEST_F(AnimationTest, TurnsOneDegreeAndWrapsOnlyAbove360ToZero) {
  struct Case {
    float from, to;
  };
  const Case cases[] = {{359, 360}, {360, 0},    {0, 1},           {500, 0},
                        {-20, -19}, {359.5f, 0}, {358.5f, 359.5f}, {360.5f, 0}};
  for (const Case& c : cases) {
    angleY = c.from;
    angleX = c.from;
    Form1->Timer2Timer(Form1->Timer2);
    EXPECT_EQ(angleY, c.to) << "from " << c.from;
    EXPECT_EQ(angleX, c.to) << "from " << c.from;
  }
}

// Ticks count from 0, so the 291st call has index 290. One entry in each list is right for 400
// calls: after the reset angleY climbs to 109 and angleX to 69.
TEST_F(AnimationTest, TheTwoAnglesPass360AtDifferentTicks) {
  std::vector<float> ys, xs;
  for (int tick = 0; tick < 400; ++tick) {
    Form1->Timer2Timer(Form1->Timer2);
    if (angleY == 0) ys.push_back(static_cast<float>(tick));
    if (angleX == 0) xs.push_back(static_cast<float>(tick));
  }
  EXPECT_EQ(ys, std::vector<float>{290});  // 70 + 291 = 361
  EXPECT_EQ(xs, std::vector<float>{330});  // 30 + 331 = 361
}

using MouseTest = MainWindowTest;

// Horizontal movement goes to angleY and vertical to angleX, measured from the previous event and
// not from the press: x from 100 to 110 turns 70 into 80, then 110 to 20 turns 80 into -10.
TEST_F(MouseTest, RightDragTurnsByThePixelDeltas) {
  Form1->FormMouseDown(Form1, mbRight, ssRight, 100, 200);
  EXPECT_TRUE(dragging);
  Form1->FormMouseMove(Form1, ssRight, 110, 195);
  EXPECT_EQ(angleY, 80.0f);
  EXPECT_EQ(angleX, 25.0f);
  Form1->FormMouseMove(Form1, ssRight, 20, 400);
  EXPECT_EQ(angleY, -10.0f);  // no wrapping while dragging
  EXPECT_EQ(angleX, 230.0f);
  EXPECT_EQ(lastX, 20.0f);
  EXPECT_EQ(lastY, 400.0f);
  Form1->FormMouseUp(Form1, mbRight, 0, 20, 400);
  EXPECT_FALSE(dragging);
  Form1->FormMouseMove(Form1, 0, 300, 300);
  EXPECT_EQ(angleY, -10.0f);
  EXPECT_EQ(lastX, 20.0f);  // a move with no drag leaves the last position
}

TEST_F(MouseTest, LeftAndMiddleButtonsDoNothing) {
  const Snapshot before = Snapshot::Take();
  for (TMouseButton b : {mbLeft, mbMiddle}) {
    Form1->FormMouseDown(Form1, b, 0, 10, 10);
    Form1->FormMouseMove(Form1, 0, 50, 60);
    Form1->FormMouseUp(Form1, b, 0, 50, 60);
    EXPECT_TRUE(Snapshot::Take() == before);
  }
  // Releasing another button does not end a right drag.
  Form1->FormMouseDown(Form1, mbRight, 0, 10, 10);
  Form1->FormMouseUp(Form1, mbLeft, 0, 10, 10);
  EXPECT_TRUE(dragging);
  // Ends the drag, because dragging is a global that outlives this test.
  Form1->FormMouseUp(Form1, mbRight, 0, 10, 10);
}

TEST_F(MouseTest, WheelMovesTheNearPlaneLikeUpAndDown) {
  bool handled = false;
  Form1->FormMouseWheelUp(Form1, 0, TPoint{}, handled);
  EXPECT_EQ(vNear, 3.0f);
  for (int i = 0; i < 20; ++i) Form1->FormMouseWheelDown(Form1, 0, TPoint{}, handled);
  EXPECT_EQ(vNear, 0.25f);
  EXPECT_FALSE(handled);
}

using StatusDisplayTest = MainWindowTest;

TEST_F(StatusDisplayTest, WritesTitleAndPanels) {
  Form1->Timer2->SetEnabled(true);
  Form1->Timer1Timer(Form1->Timer1);
  // Stopped again so that the two T presses below go on and then off.
  Form1->Timer2->SetEnabled(false);
  EXPECT_EQ(Form1->Caption(), "depthOn = false | size = 0.03125 | vNear = 2.75");
  EXPECT_EQ(Form1->StatusBar1->Panel(1).Text(), "Timer is On : 12 msec");
  EXPECT_EQ(Form1->StatusBar1->Panel(2).Text(), " F1 - run help");
  EXPECT_EQ(Form1->StatusBar1->Panel(3).Text(), Form1->Caption());

  Press('1');
  Press(VK_UP);
  Press('T');  // was off in the fixture: now on
  Press('T');
  Form1->Timer1Timer(Form1->Timer1);
  EXPECT_EQ(Form1->Caption(), "depthOn = true | size = 0.03125 | vNear = 3");
  EXPECT_EQ(Form1->StatusBar1->Panel(1).Text(), "Timer is Off : 12 msec");
  EXPECT_EQ(Form1->StatusBar1->Panel(3).Text(), "depthOn = true | size = 0.03125 | vNear = 3");
  // Kept current while the bar is hidden.
  EXPECT_FALSE(Form1->StatusBar1->Visible());
}

// The number's formatting is FpsText's (test_commands.cpp); here, that the
// meter's value reaches the first panel.
TEST_F(StatusDisplayTest, FrameRateShowsTheMeter) {
  const float saved = Form1->fps;
  Form1->fps = 12.5f;
  Form1->Timer1Timer(Form1->Timer1);
  EXPECT_EQ(Form1->StatusBar1->Panel(0).Text(), "FPS = 12.5");
  // A failed EXPECT does not leave the test, so the saved rate is put back either way.
  Form1->fps = saved;
}

}  // namespace
