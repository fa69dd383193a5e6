// Runs the GL tests against the real main window: created from its embedded
// description, with its own rendering context, shown on the test's display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "app/Unit1.h"
#include "platform/trace.h"
#include "tests/gl_fixture.h"
#include "tools/show_form.h"

int main(int argc, char** argv) {
  // Unbuffered: a run that dies (or that Wine ends) still leaves what it
  // printed; to a pipe the C runtime would otherwise keep it all until exit.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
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
  constexpr std::chrono::seconds kPatience{300};
  if (!ShowFormStill(kTestWidth, kTestHeight, kPatience)) {
    std::fprintf(stderr, "gl_tests: the main window was not shown within %lld s\n",
                 static_cast<long long>(kPatience.count()));
    return 1;
  }
  const int status = RUN_ALL_TESTS();
  Application->Shutdown();
  return status;
}
