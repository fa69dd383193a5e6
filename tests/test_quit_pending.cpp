// QuitPending against the real X server: it sees a close request that waits
// in the queue or on the signal pipe, ignores other input, and takes nothing
// away from the loop, which still handles the request when it runs. Each
// test starts the application and its main window afresh, since a handled
// close request ends the form.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "app/Unit1.h"
#include "platform/posix/stop_deadline.h"
#include "scene/fast_lattice.h"
#include "tools/show_form.h"

namespace {

constexpr int kWidth = 400;   // client pixels
constexpr int kHeight = 420;  // client pixels

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  pclose(p);
  return out;
}

// Polls `condition` every few milliseconds for at most `seconds`: by
// default far longer than the state takes to come on a quiet machine, so
// that a loaded one does not fail the test.
template <class Condition>
bool WaitUntil(Condition condition, int seconds = 300) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class QuitPendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    Application->CreateForm(Form1);
    // Nothing but the test's own input reaches the handlers.
    ASSERT_TRUE(ShowFormStill(kWidth, kHeight, std::chrono::seconds(300)));
    // The X window, as other clients know it: the program's one viewable
    // window (the first one it made was replaced when its pixel format was
    // set).
    const std::string ids =
        Output("xdotool search --onlyvisible --pid " + std::to_string(getpid()));
    window_ = ids.substr(0, ids.find('\n'));
    ASSERT_FALSE(window_.empty());
    // Keys typed go to the window under the pointer.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + window_ + " 20 20").c_str()), 0);
  }

  void TearDown() override { Application->Shutdown(); }

  // Waits, without handling any event, until QuitPending says yes; then the
  // request must still be there, unhandled, and the loop must act on it.
  static void ExpectQuitSeenThenHandled() {
    EXPECT_TRUE(WaitUntil([] { return QuitPending(); }));
    EXPECT_FALSE(Form1->Closing());
    EXPECT_TRUE(QuitPending());
    EXPECT_TRUE(WaitUntil([] {
      Application->ProcessMessages();
      return Form1->Closing();
    }));
    EXPECT_TRUE(QuitPending());
  }

  std::string window_;
};

TEST_F(QuitPendingTest, OtherInputIsNoQuitAndStaysForTheLoop) {
  EXPECT_FALSE(QuitPending());
  // H shows the status bar and 1 switches depth testing on; other keys must
  // neither count as a close nor be lost.
  ASSERT_EQ(std::system("xdotool key h 1"), 0);
  bool everPending = false;
  EXPECT_TRUE(WaitUntil([&] {
    everPending = everPending || QuitPending();
    Application->ProcessMessages();
    return Form1->StatusBar1->Visible() && depthOn;
  }));
  EXPECT_FALSE(everPending);
  EXPECT_FALSE(Form1->Closing());
}

TEST_F(QuitPendingTest, EscOnTheMainWindowIsAQuit) {
  ASSERT_EQ(std::system("xdotool key Escape"), 0);
  ExpectQuitSeenThenHandled();
}

TEST_F(QuitPendingTest, WindowManagerCloseIsAQuit) {
  ASSERT_EQ(std::system((std::string(X_PROBE) + " close " + window_).c_str()), 0);
  ExpectQuitSeenThenHandled();
}

// QuitPending only looks: a close seen ahead of the loop starts no stop
// deadline (the look may come from anywhere, and the close be handled much
// later); the loop that takes it starts the clean-up's time.
TEST_F(QuitPendingTest, ACloseSeenStartsNoDeadlineTheCloseTakenDoes) {
  if (!platform::StopDeadlineUsed()) GTEST_SKIP() << "no stop deadline under a leak checker";
  // The deadline's end, far beyond the test: only a hang would meet it.
  platform::EnableStopDeadline(1800 * 1000, [](int) { _exit(3); });
  ASSERT_EQ(std::system("xdotool key Escape"), 0);
  EXPECT_TRUE(WaitUntil([] { return QuitPending(); }));
  EXPECT_FALSE(platform::StopDeadlineArmed());
  // The loop takes the close, then the clean-up runs.
  Application->Run();
  EXPECT_TRUE(platform::StopDeadlineArmed());
}

class QuitPendingSignalTest : public QuitPendingTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitPendingSignalTest, TerminationSignalIsAQuitAndDropsTheFrame) {
  std::raise(GetParam());
  // The handler has run: the signal waits on the pipe.
  EXPECT_TRUE(QuitPending());
  // A frame started now is given up and never shown, by the fast renderer
  // and by its fallback to the reference drawing (which lighting without
  // light 0 brings about).
  const std::int32_t frames = Form1->frameCount;
  Form1->FormPaint(nullptr);
  EXPECT_TRUE(LastFastLatticeFrame().fast);
  EXPECT_TRUE(LastFastLatticeFrame().abandoned);
  glDisable(GL_LIGHT0);
  Form1->FormPaint(nullptr);
  glEnable(GL_LIGHT0);
  EXPECT_FALSE(LastFastLatticeFrame().fast);
  EXPECT_TRUE(LastFastLatticeFrame().abandoned);
  EXPECT_EQ(Form1->frameCount, frames);
  ExpectQuitSeenThenHandled();
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitPendingSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM  ? "SIGTERM"
                                              : info.param == SIGINT ? "SIGINT"
                                                                     : "SIGHUP");
                         });

}  // namespace
