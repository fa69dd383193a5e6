// Runs the GL tests against the real main window: created from its embedded
// description, with its own rendering context, shown on the test's display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/Unit1.h"
#include "platform/trace.h"
#include "tests/gl_fixture.h"

// Waits for the window to be shown for as long as a loaded machine (or Wine
// starting on one) may take: far longer than it takes on a quiet one.
void ShowTestWindow() {
  Form1->SetWindowState(wsNormal);
  Form1->SetBounds(0, 0);
  Form1->SetClientSize(kTestWidth, kTestHeight);
  Form1->Show();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!Form1->Showing() && std::chrono::steady_clock::now() < deadline) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as ctest's discovery does) needs no window.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // A protocol error that nothing expected is a fault here.
  platform::SetStrictProtocolErrors(true);
  Application->Initialize();
  Application->CreateForm(Form1);
  // The tests drive the handlers themselves; the timers would race them.
  Form1->Timer1->SetEnabled(false);
  Form1->Timer2->SetEnabled(false);
  ShowTestWindow();
  if (!Form1->Showing()) return 1;
  const int status = RUN_ALL_TESTS();
  Application->Shutdown();
  return status;
}
