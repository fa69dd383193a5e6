// Creating and destroying the main window: the context's whole life.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/Unit1.h"
#include "platform/trace.h"

namespace {

TEST(Lifecycle, ContextIsCurrentFromCreateUntilDestroyReleasesItFirst) {
  std::vector<std::string> calls;
  platform::SetCallTrace([&](const char* call) { calls.push_back(call); });
  Application->Initialize();
  Application->CreateForm(Form1);
  EXPECT_EQ(calls, (std::vector<std::string>{"GetDC", "ChoosePixelFormat", "SetPixelFormat",
                                             "wglCreateContext", "wglMakeCurrent"}));
  EXPECT_NE(Form1->DC, nullptr);
  EXPECT_NE(Form1->RC, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), Form1->RC);
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_TRUE(Form1->Timer2->Enabled());
  EXPECT_FALSE(Form1->StatusBar1->Visible());
  EXPECT_EQ(vNear, 2.75f);
  EXPECT_EQ(angleY, 70.0f);
  EXPECT_EQ(gridCount, 20);

  // Esc closes the window; the loop would end and destroy it once.
  Word esc = VK_ESCAPE;
  Form1->FormKeyDown(Form1, esc, 0);
  EXPECT_TRUE(Form1->Closing());

  calls.clear();
  Application->Shutdown();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC"}));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  platform::SetCallTrace(nullptr);
}

TEST(Lifecycle, TheFirstPaintShowsTheDefaultViewThoughTheAnimationTimerIsDue) {
  Application->Initialize();
  Application->CreateForm(Form1);
  int paints = 0;
  float firstAngleY = 0, firstAngleX = 0;
  const TNotifyEvent paint = Form1->OnPaint;
  Form1->OnPaint = [&](TObject* sender) {
    if (paints++ == 0) {
      firstAngleY = angleY;
      firstAngleX = angleX;
      Form1->Close();
    }
    paint(sender);
  };
  // A safety net, not a deadline: a window never painted ends the run.
  TTimer giveUp;
  giveUp.SetInterval(120000);
  giveUp.OnTimer = [](TObject*) { Form1->Close(); };
  // The program's start takes longer than an animation interval anyway;
  // here it certainly does, so the animation timer is due before the window
  // is shown, and the loop must still paint first.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * Form1->Timer2->Interval()));
  Application->Run();
  ASSERT_EQ(paints, 1) << "the window was never painted";
  EXPECT_EQ(firstAngleY, 70.0f);
  EXPECT_EQ(firstAngleX, 30.0f);
}

}  // namespace
