#include "app/scr_command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Mode = ScrCommand::Mode;

struct ScrCase {
  const char* name;
  const char* arguments;
  Mode mode;
  bool hasHandle;
  std::uint64_t handle;
};

// One test over the whole table (each row named when it fails): under Wine
// every test is a process of its own, which costs a second or two.
const ScrCase kScrCases[] = {
    // Full screen, however it is spelt.
    ScrCase{"fullScreen", "/s", Mode::kFullScreen, false, 0},
    ScrCase{"fullScreenUpper", "/S", Mode::kFullScreen, false, 0},
    ScrCase{"fullScreenDash", "-s", Mode::kFullScreen, false, 0},
    ScrCase{"fullScreenBlanks", " \t/s  ", Mode::kFullScreen, false, 0},
    ScrCase{"fullScreenColon", "/s:", Mode::kFullScreen, false, 0},
    // Preview: the handle after a blank or a colon.
    ScrCase{"preview", "/p 1234", Mode::kPreview, true, 1234},
    ScrCase{"previewUpper", "/P 1234", Mode::kPreview, true, 1234},
    ScrCase{"previewDash", "-p 66", Mode::kPreview, true, 66},
    ScrCase{"previewColon", "/p:1234", Mode::kPreview, true, 1234},
    ScrCase{"previewTabs", "/p\t \t987", Mode::kPreview, true, 987},
    ScrCase{"previewL", "/l 4242", Mode::kPreview, true, 4242},
    ScrCase{"previewLUpper", "-L:4242", Mode::kPreview, true, 4242},
    ScrCase{"previewTrailingIgnored", "/p 77 extra", Mode::kPreview, true, 77},
    ScrCase{"previewLargest", "/p 18446744073709551615", Mode::kPreview, true, UINT64_MAX},
    // Zero is a handle; that no window has it is the window code's to find.
    ScrCase{"previewZero", "/p 0", Mode::kPreview, true, 0},
    // A handle that is missing or not a decimal number: no handle, and
    // the saver ends with status 2.
    ScrCase{"previewMissing", "/p", Mode::kPreview, false, 0},
    ScrCase{"previewMissingBlanks", "/p   ", Mode::kPreview, false, 0},
    ScrCase{"previewColonEmpty", "/p:", Mode::kPreview, false, 0},
    ScrCase{"previewGarbage", "/p window", Mode::kPreview, false, 0},
    ScrCase{"previewTrailingLetters", "/p 12ab", Mode::kPreview, false, 0},
    ScrCase{"previewHex", "/p 0x1234", Mode::kPreview, false, 0},
    ScrCase{"previewNegative", "/p -5", Mode::kPreview, false, 0},
    ScrCase{"previewPlus", "/p +5", Mode::kPreview, false, 0},
    ScrCase{"previewOverflow", "/p 18446744073709551616", Mode::kPreview, false, 0},
    ScrCase{"previewColonThenBlank", "/p: 12", Mode::kPreview, false, 0},
    // Settings, with the owner's handle where one is given.
    ScrCase{"settings", "/c", Mode::kSettings, false, 0},
    ScrCase{"settingsUpper", "/C", Mode::kSettings, false, 0},
    ScrCase{"settingsColon", "/c:5678", Mode::kSettings, true, 5678},
    ScrCase{"settingsDashColon", "-C:5678", Mode::kSettings, true, 5678},
    ScrCase{"settingsBlank", "/c 5678", Mode::kSettings, true, 5678},
    ScrCase{"settingsGarbageHandle", "/c:xyz", Mode::kSettings, false, 0},
    ScrCase{"noArgument", "", Mode::kSettings, false, 0},
    ScrCase{"onlyBlanks", "  \t ", Mode::kSettings, false, 0},
    // Any other word is settings too, never full screen or a preview.
    ScrCase{"word", "hello", Mode::kSettings, false, 0},
    ScrCase{"bareSlash", "/", Mode::kSettings, false, 0},
    ScrCase{"bareDash", "-", Mode::kSettings, false, 0},
    ScrCase{"unknownLetter", "/x 12", Mode::kSettings, false, 0},
    ScrCase{"longOption", "/save", Mode::kSettings, false, 0},
    ScrCase{"longPreview", "/preview 12", Mode::kSettings, false, 0},
    ScrCase{"letterWithoutSlash", "s", Mode::kSettings, false, 0},
    ScrCase{"handleOnly", "1234", Mode::kSettings, false, 0},
    // Password change: exits at once whatever the handle.
    ScrCase{"password", "/a 321", Mode::kPasswordChange, true, 321},
    ScrCase{"passwordUpperColon", "-A:321", Mode::kPasswordChange, true, 321},
    ScrCase{"passwordMissing", "/a", Mode::kPasswordChange, false, 0},
};

TEST(ScrCommandLine, ReadsModeAndHandle) {
  for (const ScrCase& c : kScrCases) {
    SCOPED_TRACE(std::string(c.name) + ": \"" + c.arguments + '"');
    const ScrCommand command = ParseScrCommandLine(c.arguments);
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.hasHandle, c.hasHandle);
    EXPECT_EQ(command.handle, c.handle);
  }
}

struct ArgumentsCase {
  const char* name;
  const char* commandLine;
  const char* arguments;
};

const ArgumentsCase kArgumentsCases[] = {
    ArgumentsCase{"plain", "vellumrig.scr /s", "/s"},
    ArgumentsCase{"quotedWithBlanks", "\"C:\\Program Files\\v r.scr\" /p 12", "/p 12"},
    ArgumentsCase{"quotedNoBlankAfter", "\"C:\\v.scr\"/c:9", "/c:9"},
    ArgumentsCase{"leadingBlanks", "  C:\\WINDOWS\\system32\\v.scr   /S", "/S"},
    ArgumentsCase{"nameOnly", "C:\\v.scr", ""},
    ArgumentsCase{"quotedNameOnly", "\"C:\\v.scr\"", ""},
    ArgumentsCase{"unclosedQuote", "\"C:\\v.scr /s", ""},
    ArgumentsCase{"empty", "", ""},
};

TEST(ScrCommandLine, SkipsTheProgramName) {
  for (const ArgumentsCase& c : kArgumentsCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScrArguments(c.commandLine), c.arguments);
  }
}

}  // namespace
