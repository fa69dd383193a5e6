// Runs the GL tests against the real main window: created from its embedded
// description, with its own rendering context, shown on the test's display.
#include <gtest/gtest.h>

#include <chrono>

#include "app/Unit1.h"
#include "platform/trace.h"
#include "tests/gl_fixture.h"
#include "tools/show_form.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as ctest's discovery does) needs no window.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // A protocol error that nothing expected is a fault here.
  platform::SetStrictProtocolErrors(true);
  Application->Initialize();
  Application->CreateForm(Form1);
  // The tests drive the handlers themselves; the timers would race them.
  // The window may take as long to show as a loaded machine (or Wine
  // starting on one) takes: far longer than on a quiet one.
  if (!ShowFormStill(kTestWidth, kTestHeight, std::chrono::seconds(300))) return 1;
  const int status = RUN_ALL_TESTS();
  Application->Shutdown();
  return status;
}
