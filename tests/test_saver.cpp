/*
 * Runs ParseSaverOptions over a table of argument lists and checks which window it picks: one of
 * its own, the root window or a window given by id. Each OptionsCase row becomes a test of its
 * own, which rebuilds argv from the row behind a program name. The host's window string goes in as
 * a plain parameter, so no test has to set an environment variable. Rows that must be refused stop
 * after the error check. Help has a separate test, since the table has no column for that flag.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/saver.h"

namespace {

using Kind = platform::SaverTarget::Kind;

struct OptionsCase {
  const char* name;
  std::vector<const char*> args;  // after the program's name
  const char* hostWindow;         // XSCREENSAVER_WINDOW, or null
  // Whether error must come back empty. When false, kind and window are filler and are not
  // compared.
  bool accepted;
  Kind kind;
  // Compared only for kWindow, so the 0 in the other rows claims nothing.
  std::uint64_t window;
};

class SaverOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(SaverOptionsTest, ChoosesTheWindow) {
  const OptionsCase& c = GetParam();
  // The array has no closing null, so the parser must go by the count, which includes the name:
  // {"--root"} gives 2.
  std::vector<const char*> argv = {"vellumrig-saver"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const SaverOptions options =
      ParseSaverOptions(static_cast<int>(argv.size()), argv.data(), c.hostWindow);
  EXPECT_EQ(options.error.empty(), c.accepted) << options.error;
  if (!c.accepted) return;
  EXPECT_EQ(options.target.kind, c.kind);
  if (c.kind == Kind::kWindow) {
    EXPECT_EQ(options.target.window, c.window);
  }
}

// The lambda at the end turns a row's name into the test's name, so names must be unique and hold
// only letters, digits or underscores. idHex and idDecimal give the same id: 0x600008 is 6291464.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SaverOptionsTest,
    ::testing::Values(
        OptionsCase{"none", {}, nullptr, true, Kind::kOwnWindow, 0},
        OptionsCase{"root", {"--root"}, nullptr, true, Kind::kRoot, 0},
        OptionsCase{"rootOneDash", {"-root"}, nullptr, true, Kind::kRoot, 0},
        OptionsCase{"idHex", {"--window-id", "0x600008"}, nullptr, true, Kind::kWindow, 0x600008},
        OptionsCase{
            "idUpperHex", {"-window-id", "0X60000A"}, nullptr, true, Kind::kWindow, 0x60000A},
        OptionsCase{"idDecimal", {"--window-id", "6291464"}, nullptr, true, Kind::kWindow, 6291464},
        // The host's window comes first, whatever the arguments say.
        OptionsCase{"hostOverRoot", {"--root"}, "0x600008", true, Kind::kWindow, 0x600008},
        OptionsCase{
            "hostOverId", {"--window-id", "0x42"}, "0x600008", true, Kind::kWindow, 0x600008},
        OptionsCase{
            "idOverRoot", {"--root", "--window-id", "0x42"}, nullptr, true, Kind::kWindow, 0x42},
        OptionsCase{"emptyHostIgnored", {"--root"}, "", true, Kind::kRoot, 0},
        OptionsCase{"unknown", {"--fullscreen"}, nullptr, false, Kind::kOwnWindow, 0},
        OptionsCase{"unknownAfterRoot", {"--root", "x"}, nullptr, false, Kind::kOwnWindow, 0},
        OptionsCase{"unknownWithHost", {"-r"}, "0x600008", false, Kind::kOwnWindow, 0},
        OptionsCase{"idMissing", {"--window-id"}, nullptr, false, Kind::kOwnWindow, 0},
        OptionsCase{"idZero", {"--window-id", "0"}, nullptr, false, Kind::kOwnWindow, 0},
        OptionsCase{"idBareHexPrefix", {"--window-id", "0x"}, nullptr, false, Kind::kOwnWindow, 0},
        OptionsCase{"idTrailing", {"--window-id", "12abc"}, nullptr, false, Kind::kOwnWindow, 0},
        OptionsCase{"idNegative", {"--window-id", "-5"}, nullptr, false, Kind::kOwnWindow, 0},
        OptionsCase{"idSpace", {"--window-id", " 5"}, nullptr, false, Kind::kOwnWindow, 0},
        // X ids have 29 bits.
        OptionsCase{
            "idTooLarge", {"--window-id", "0x20000000"}, nullptr, false, Kind::kOwnWindow, 0},
        OptionsCase{
            "idLargest", {"--window-id", "0x1fffffff"}, nullptr, true, Kind::kWindow, 0x1fffffff},
        OptionsCase{"hostGarbage", {}, "garbage", false, Kind::kOwnWindow, 0}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

TEST(SaverOptions, HelpIsNotAnError) {
  const char* argv[] = {"vellumrig-saver", "--help"};
  const SaverOptions options = ParseSaverOptions(2, argv, nullptr);
  EXPECT_TRUE(options.help);
  EXPECT_TRUE(options.error.empty());
}

}  // namespace
