// The backend tables and the choice among the backends an executable
// offers (platform/backend.h): each offered backend asked in order whether
// it is reachable, the first that is (or that has no question) taken, and a
// table with a required slot left empty refused with one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"

namespace {

using platform::Backend;

std::vector<std::string> g_asked;

bool AskedReachable(const char* name, bool answer) {
  g_asked.emplace_back(name);
  return answer;
}

// A full table named `name`, borrowing the null backend's slots, whose
// reachable slot answers `answer` (none at all with `probe` false).
Backend Fake(const char* name, bool probe, bool answer) {
  Backend b = platform::NullBackend();
  b.name = name;
  b.reachable = nullptr;
  if (probe && answer) b.reachable = [] { return AskedReachable("yes", true); };
  if (probe && !answer) b.reachable = [] { return AskedReachable("no", false); };
  return b;
}

TEST(BackendChoice, AsksInOrderAndTakesTheFirstReachable) {
  const Backend no = Fake("no", true, false);
  const Backend yes = Fake("yes", true, true);
  const Backend fallback = Fake("fallback", false, false);
  struct Case {
    std::vector<const Backend*> offered;
    const char* chosen;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {{&no, &yes, &fallback}, "yes", {"no", "yes"}},
      {{&no, &fallback}, "fallback", {"no"}},
      {{&yes, &no, &fallback}, "yes", {"yes"}},
      {{&fallback, &yes}, "fallback", {}},
  };
  for (const Case& c : cases) {
    std::vector<const Backend*> list = c.offered;
    list.push_back(nullptr);
    g_asked.clear();
    EXPECT_STREQ(platform::ChooseBackend(list.data()).name, c.chosen);
    EXPECT_EQ(g_asked, c.asked);
  }
}

TEST(BackendChoiceDeathTest, NoneReachableEndsWithOneLine) {
  const Backend no = Fake("no", true, false);
  const Backend* const offered[] = {&no, nullptr};
  EXPECT_EXIT(platform::ChooseBackend(offered), testing::ExitedWithCode(1),
              "no window system can be reached\n$");
}

TEST(BackendChoiceDeathTest, AnEmptyRequiredSlotIsNamed) {
  Backend partial = Fake("partial", false, false);
  partial.timerGone = nullptr;
  const Backend* const offered[] = {&partial, nullptr};
  EXPECT_EXIT(platform::ChooseBackend(offered), testing::ExitedWithCode(1),
              "the partial backend leaves its timerGone slot empty\n$");
}

TEST(BackendTables, FillEveryRequiredSlot) {
  for (const Backend* b : {&platform::NullBackend(), &platform::X11Backend()}) {
    EXPECT_EQ(platform::MissingSlot(*b), nullptr) << b->name;
  }
  EXPECT_STREQ(platform::ChosenBackend().name, "null");
}

}  // namespace

namespace {

// The null backend has no saver: its saver slots are null, and each call
// takes the fallback saver_window.cpp documents.
TEST(SaverSlots, ABackendWithoutASaverFallsBack) {
  const Backend& null = platform::NullBackend();
  EXPECT_EQ(null.useSaverWindow, nullptr);
  EXPECT_EQ(null.raiseStopSignal, nullptr);
  EXPECT_EQ(null.saverViewports, nullptr);
  const std::vector<platform::SaverViewport> views = platform::SaverViewports(640, 480);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].x, 0);
  EXPECT_EQ(views[0].y, 0);
  EXPECT_EQ(views[0].width, 640);
  EXPECT_EQ(views[0].height, 480);
  platform::RaiseStopSignal();
}

TEST(SaverSlotsDeathTest, UseSaverWindowWithoutASaverEndsWithOneLine) {
  EXPECT_EXIT(platform::UseSaverWindow(platform::SaverTarget{}), testing::ExitedWithCode(1),
              "the null backend has no screen saver's window\n$");
}

TEST(SaverSlots, X11FillsTheSaverSlotsItHas) {
  const Backend& x11 = platform::X11Backend();
  EXPECT_NE(x11.useSaverWindow, nullptr);
  EXPECT_NE(x11.raiseStopSignal, nullptr);
}

}  // namespace
