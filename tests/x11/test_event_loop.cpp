// The event loop and the error sink on a real X server (DISPLAY, e.g. Xvfb),
// with the real main window: input is injected through XTest on a second
// connection, as a user's devices would send it.

// GoogleTest comes before the X headers, whose None and Bool macros would
// break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/trace.h"
#include "platform/x11/connection.h"
#include "platform/x11/x11_window.h"
#include "tools/show_form.h"

namespace {

constexpr int kWidth = 200;   // client pixels
constexpr int kHeight = 150;  // client pixels

class EventLoopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Application->Initialize();
    Application->CreateForm(Form1);
    // The tests run the loop themselves; ticks would only get in the way.
    ASSERT_TRUE(ShowFormStill(kWidth, kHeight, std::chrono::seconds(300)));
  }

  void SetUp() override {
    ASSERT_TRUE(Form1->Showing());
    input_.reset(XOpenDisplay(nullptr));
    ASSERT_NE(input_, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(input_.get(), &event, &error, &major, &minor));
    SetViewStateDefaults();
  }

  // Injects a pointer move, as a mouse would.
  void Move(int x, int y) { XTestFakeMotionEvent(input_.get(), 0, x, y, CurrentTime); }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(input_.get(), button, down ? True : False, CurrentTime);
  }
  // Waits until everything injected so far has reached the program's queue
  // (the round trip on the program's own connection comes back after the
  // events the server made for it), then lets the program handle it.
  void Deliver() {
    XSync(input_.get(), False);
    XSync(platform::Server().display, False);
    Application->ProcessMessages();
  }

  struct CloseDisplay {
    void operator()(Display* d) const { XCloseDisplay(d); }
  };
  std::unique_ptr<Display, CloseDisplay> input_;
};

TEST_F(EventLoopTest, ConsecutiveMovesArriveAsTheLatestAndADragAddsUpTheSame) {
  Move(20, 20);
  Button(3, true);
  Deliver();
  ASSERT_TRUE(dragging);

  int moves = 0;
  const TMouseMoveEvent handler = Form1->OnMouseMove;
  Form1->OnMouseMove = [&](TObject* sender, TShiftState shift, int x, int y) {
    ++moves;
    handler(sender, shift, x, y);
  };
  // Forty moves queued at once, ending 60 pixels right and 40 down of the
  // press: delivered one by one or only the last, the drag turns the lattice
  // by the whole distance, one degree a pixel.
  for (int i = 1; i <= 40; ++i) Move(20 + i * 3 / 2, 20 + i);
  Deliver();
  Form1->OnMouseMove = handler;
  EXPECT_GE(moves, 1);
  EXPECT_LT(moves, 40) << "queued moves were not coalesced";
  EXPECT_EQ(angleY, 70.0f + 60);
  EXPECT_EQ(angleX, 30.0f + 40);
  EXPECT_EQ(lastX, 80.0f);
  EXPECT_EQ(lastY, 60.0f);

  // A button between moves keeps the moves on either side apart.
  Move(100, 60);
  Button(3, false);
  Move(120, 70);
  Deliver();
  EXPECT_FALSE(dragging);
  EXPECT_EQ(angleY, 70.0f + 80) << "the move before the release was lost";
  EXPECT_EQ(lastX, 100.0f);
}

TEST_F(EventLoopTest, OverTheShownStatusBarTheWheelReachesTheFormAndClicksStayTheBars) {
  Form1->StatusBar1->SetVisible(true);
  Deliver();
  std::vector<std::string> heard;
  const TMouseEvent down = Form1->OnMouseDown, up = Form1->OnMouseUp;
  const TMouseWheelUpDownEvent wheelUp = Form1->OnMouseWheelUp, wheelDown = Form1->OnMouseWheelDown;
  auto mouse = [&heard](const char* what) {
    return [&heard, what](TObject*, TMouseButton button, TShiftState, int x, int y) {
      heard.push_back(std::string(what) + " " + std::to_string(button) + " " + std::to_string(x) +
                      "," + std::to_string(y));
    };
  };
  auto wheel = [&heard](const char* what) {
    return [&heard, what](TObject*, TShiftState, TPoint at, bool&) {
      heard.push_back(std::string(what) + " " + std::to_string(at.X) + "," + std::to_string(at.Y));
    };
  };
  Form1->OnMouseDown = mouse("down");
  Form1->OnMouseUp = mouse("up");
  Form1->OnMouseWheelUp = wheel("wheel up");
  Form1->OnMouseWheelDown = wheel("wheel down");
  // The bar covers the bottom 19 rows of the client area; the point is in
  // the form's client coordinates, as anywhere else over its window.
  const int x = 60, y = kHeight - 5;
  const std::string at = std::to_string(x) + "," + std::to_string(y);
  const struct {
    unsigned button;
    std::vector<std::string> expected;
  } cases[] = {
      {4, {"wheel up " + at}},
      {5, {"wheel down " + at}},
      {1, {}},
      {2, {}},
      {3, {"up " + std::to_string(mbRight) + " " + at}},
  };
  for (const auto& c : cases) {
    heard.clear();
    Move(x, y);
    Button(c.button, true);
    Button(c.button, false);
    Deliver();
    EXPECT_EQ(heard, c.expected) << "button " << c.button << " over the status bar";
  }
  Form1->OnMouseDown = down;
  Form1->OnMouseUp = up;
  Form1->OnMouseWheelUp = wheelUp;
  Form1->OnMouseWheelDown = wheelDown;
  Form1->StatusBar1->SetVisible(false);
  Deliver();
}

TEST_F(EventLoopTest, AnswersTheWindowManagersPingOnTheRootWindow) {
  Display* wm = input_.get();
  const Window root = DefaultRootWindow(wm);
  const Window window = platform::X11Window::FromHandle(Form1->Handle())->xid();
  const Atom protocols = XInternAtom(wm, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(wm, "_NET_WM_PING", False);
  XSelectInput(wm, root, SubstructureNotifyMask);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = 4242;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(wm, window, False, NoEventMask, &event);
  Deliver();
  // The answer left the program before ProcessMessages returned; a round trip
  // on each connection brings it in.
  XSync(platform::Server().display, False);
  XSync(wm, False);
  XEvent reply{};
  bool answered = false;
  while (!answered && XCheckTypedWindowEvent(wm, root, ClientMessage, &reply)) {
    answered = reply.xclient.message_type == protocols &&
               static_cast<Atom>(reply.xclient.data.l[0]) == ping &&
               reply.xclient.data.l[1] == 4242 &&
               static_cast<Window>(reply.xclient.data.l[2]) == window;
  }
  EXPECT_TRUE(answered);
  EXPECT_FALSE(Form1->Closing()) << "a ping is not a close request";
}

TEST_F(EventLoopTest, ErrorsOutsideTrapsAreCountedAndTrappedOnesAreNot) {
  platform::SetStrictProtocolErrors(false);
  ::Display* d = platform::Server().display;
  const Window missing = 0x3fffffe;  // no client has this id
  const unsigned long before = platform::UntrappedProtocolErrors();
  EXPECT_NE(platform::TrapXErrors([&] { XMapWindow(d, missing); }), 0);
  EXPECT_EQ(platform::UntrappedProtocolErrors(), before);
  XMapWindow(d, missing);
  XSync(d, False);
  EXPECT_EQ(platform::UntrappedProtocolErrors(), before + 1);
}

TEST_F(EventLoopTest, InStrictModeAnUntrappedErrorEndsTheRunNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::SetStrictProtocolErrors(true);
        ::Display* d = platform::Server().display;
        XMapWindow(d, 0x3fffffe);
        XSync(d, False);
      },
      ::testing::ExitedWithCode(1),
      "X error 3 \\(BadWindow.*\\) on request X_MapWindow \\(major 8");
}

}  // namespace
