#include "app/scr_command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using Mode = ScrCommand::Mode;

// UTF-16 as UTF-8, for the messages of a failing row.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct ScrCase {
  const char* name;
  const char16_t* arguments;
  Mode mode;
  bool hasHandle;
  std::uint64_t handle;
};

// One test over the whole table (each row named when it fails): under Wine
// every test is a process of its own, which costs a second or two.
const ScrCase kScrCases[] = {
    // Full screen, however it is spelt.
    ScrCase{"fullScreen", u"/s", Mode::kFullScreen, false, 0},
    ScrCase{"fullScreenUpper", u"/S", Mode::kFullScreen, false, 0},
    ScrCase{"fullScreenDash", u"-s", Mode::kFullScreen, false, 0},
    ScrCase{"fullScreenBlanks", u" \t/s  ", Mode::kFullScreen, false, 0},
    ScrCase{"fullScreenColon", u"/s:", Mode::kFullScreen, false, 0},
    // Preview: the handle after a blank or a colon.
    ScrCase{"preview", u"/p 1234", Mode::kPreview, true, 1234},
    ScrCase{"previewUpper", u"/P 1234", Mode::kPreview, true, 1234},
    ScrCase{"previewDash", u"-p 66", Mode::kPreview, true, 66},
    ScrCase{"previewColon", u"/p:1234", Mode::kPreview, true, 1234},
    ScrCase{"previewTabs", u"/p\t \t987", Mode::kPreview, true, 987},
    ScrCase{"previewL", u"/l 4242", Mode::kPreview, true, 4242},
    ScrCase{"previewLUpper", u"-L:4242", Mode::kPreview, true, 4242},
    ScrCase{"previewTrailingIgnored", u"/p 77 extra", Mode::kPreview, true, 77},
    ScrCase{"previewLargest", u"/p 18446744073709551615", Mode::kPreview, true, UINT64_MAX},
    // Zero is a handle; that no window has it is the window code's to find.
    ScrCase{"previewZero", u"/p 0", Mode::kPreview, true, 0},
    // A handle that is missing or not a decimal number: no handle, and
    // the saver ends with status 2.
    ScrCase{"previewMissing", u"/p", Mode::kPreview, false, 0},
    ScrCase{"previewMissingBlanks", u"/p   ", Mode::kPreview, false, 0},
    ScrCase{"previewColonEmpty", u"/p:", Mode::kPreview, false, 0},
    ScrCase{"previewGarbage", u"/p window", Mode::kPreview, false, 0},
    ScrCase{"previewTrailingLetters", u"/p 12ab", Mode::kPreview, false, 0},
    ScrCase{"previewHex", u"/p 0x1234", Mode::kPreview, false, 0},
    ScrCase{"previewNegative", u"/p -5", Mode::kPreview, false, 0},
    ScrCase{"previewPlus", u"/p +5", Mode::kPreview, false, 0},
    ScrCase{"previewOverflow", u"/p 18446744073709551616", Mode::kPreview, false, 0},
    ScrCase{"previewColonThenBlank", u"/p: 12", Mode::kPreview, false, 0},
    // Settings, with the owner's handle where one is given.
    ScrCase{"settings", u"/c", Mode::kSettings, false, 0},
    ScrCase{"settingsUpper", u"/C", Mode::kSettings, false, 0},
    ScrCase{"settingsColon", u"/c:5678", Mode::kSettings, true, 5678},
    ScrCase{"settingsDashColon", u"-C:5678", Mode::kSettings, true, 5678},
    ScrCase{"settingsBlank", u"/c 5678", Mode::kSettings, true, 5678},
    ScrCase{"settingsGarbageHandle", u"/c:xyz", Mode::kSettings, false, 0},
    ScrCase{"noArgument", u"", Mode::kSettings, false, 0},
    ScrCase{"onlyBlanks", u"  \t ", Mode::kSettings, false, 0},
    // Any other word is settings too, never full screen or a preview.
    ScrCase{"word", u"hello", Mode::kSettings, false, 0},
    ScrCase{"bareSlash", u"/", Mode::kSettings, false, 0},
    ScrCase{"bareDash", u"-", Mode::kSettings, false, 0},
    ScrCase{"unknownLetter", u"/x 12", Mode::kSettings, false, 0},
    ScrCase{"longOption", u"/save", Mode::kSettings, false, 0},
    ScrCase{"longPreview", u"/preview 12", Mode::kSettings, false, 0},
    ScrCase{"letterWithoutSlash", u"s", Mode::kSettings, false, 0},
    ScrCase{"handleOnly", u"1234", Mode::kSettings, false, 0},
    // Password change: exits at once whatever the handle.
    ScrCase{"password", u"/a 321", Mode::kPasswordChange, true, 321},
    ScrCase{"passwordUpperColon", u"-A:321", Mode::kPasswordChange, true, 321},
    ScrCase{"passwordMissing", u"/a", Mode::kPasswordChange, false, 0},
    // Only ASCII makes an option: look-alikes from other blocks, which
    // Windows's narrow command line would turn into ASCII, are words not
    // understood, and a handle only in the digits 0 to 9.
    ScrCase{"fullwidthS", u"/\uFF53", Mode::kSettings, false, 0},
    ScrCase{"fullwidthUpperS", u"-\uFF33", Mode::kSettings, false, 0},
    ScrCase{"fullwidthSlash", u"\uFF0Fs", Mode::kSettings, false, 0},
    ScrCase{"fullwidthHyphen", u"\uFF0Ds", Mode::kSettings, false, 0},
    ScrCase{"fullwidthP", u"/\uFF50 1234", Mode::kSettings, false, 0},
    ScrCase{"fullwidthColon", u"/p\uFF1A1234", Mode::kSettings, false, 0},
    ScrCase{"ideographicSpace", u"/s\u3000", Mode::kSettings, false, 0},
    ScrCase{"fullwidthDigits", u"/p \uFF11\uFF12\uFF13", Mode::kPreview, false, 0},
    ScrCase{"arabicIndicDigits", u"/p \u0661\u0662\u0663", Mode::kPreview, false, 0},
    ScrCase{"mixedDigits", u"/p 12\uFF13", Mode::kPreview, false, 0},
    ScrCase{"mixedDigitsColon", u"/c:\u06F15", Mode::kSettings, false, 0},
    ScrCase{"superscriptDigit", u"/p 1\u00B2", Mode::kPreview, false, 0},
    // A letter whose low byte is an option's ('s' is 0x73): the whole code
    // unit counts.
    ScrCase{"sameLowByte", u"/\u0173", Mode::kSettings, false, 0},
    ScrCase{"digitLowByte", u"/p \u0131", Mode::kPreview, false, 0},
    // After the handle anything at all is ignored.
    ScrCase{"trailingWide", u"/p 77 \uFF53", Mode::kPreview, true, 77},
};

TEST(ScrCommandLine, ReadsModeAndHandle) {
  for (const ScrCase& c : kScrCases) {
    SCOPED_TRACE(std::string(c.name) + ": \"" + Utf8(c.arguments) + '"');
    const ScrCommand command = ParseScrCommandLine(c.arguments);
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.hasHandle, c.hasHandle);
    EXPECT_EQ(command.handle, c.handle);
  }
}

struct ArgumentsCase {
  const char* name;
  const char16_t* commandLine;
  const char16_t* arguments;
};

const ArgumentsCase kArgumentsCases[] = {
    ArgumentsCase{"plain", u"vellumrig.scr /s", u"/s"},
    ArgumentsCase{"quotedWithBlanks", u"\"C:\\Program Files\\v r.scr\" /p 12", u"/p 12"},
    ArgumentsCase{"quotedNoBlankAfter", u"\"C:\\v.scr\"/c:9", u"/c:9"},
    ArgumentsCase{"leadingBlanks", u"  C:\\WINDOWS\\system32\\v.scr   /S", u"/S"},
    ArgumentsCase{"nameOnly", u"C:\\v.scr", u""},
    ArgumentsCase{"quotedNameOnly", u"\"C:\\v.scr\"", u""},
    ArgumentsCase{"unclosedQuote", u"\"C:\\v.scr /s", u""},
    ArgumentsCase{"empty", u"", u""},
    ArgumentsCase{"wideName", u"\"C:\\\u4FDD\u5B58.scr\" /s", u"/s"},
    ArgumentsCase{"wideArguments", u"v.scr /\uFF53", u"/\uFF53"},
};

TEST(ScrCommandLine, SkipsTheProgramName) {
  for (const ArgumentsCase& c : kArgumentsCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8(ScrArguments(c.commandLine)), Utf8(c.arguments));
  }
}

}  // namespace
