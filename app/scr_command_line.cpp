/*
 * Finds the one option in a screen saver's command line. ScrArguments drops the program's name,
 * and ParseScrCommandLine picks the mode from the letter and passes what follows to ParseHandle.
 * The text is only narrowed, never copied, so the view ScrArguments returns lives no longer than
 * the caller's buffer.
 */
#include "app/scr_command_line.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view SkipBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// A decimal number that ends at a blank or the end of the text.
bool ParseHandle(std::u16string_view text, std::uint64_t& value) {
  std::size_t digits = 0;
  std::uint64_t number = 0;
  for (; digits < text.size() && !IsBlank(text[digits]); ++digits) {
    const char16_t c = text[digits];
    if (c < u'0' || c > u'9') return false;
    const auto digit = static_cast<std::uint64_t>(c - u'0');
    // Tested before multiplying, as the result would wrap: after 1844674407370955161 a last digit
    // of 5 still fits in 64 bits, but 6 does not.
    if (number > (UINT64_MAX - digit) / 10) return false;
    number = number * 10 + digit;
  }
  if (digits == 0) return false;
  value = number;
  return true;
}

}  // namespace

ScrCommand ParseScrCommandLine(std::u16string_view arguments) {
  ScrCommand command;
  const std::u16string_view text = SkipBlanks(arguments);
  if (text.size() < 2 || (text[0] != u'/' && text[0] != u'-')) return command;
  // The letter stands alone: followed by the end, a blank or a colon.
  if (text.size() > 2 && !IsBlank(text[2]) && text[2] != u':') return command;
  switch (text[1]) {
    case u's':
    case u'S':
      command.mode = ScrCommand::Mode::kFullScreen;
      return command;
    case u'p':
    case u'P':
    case u'l':
    case u'L':
      command.mode = ScrCommand::Mode::kPreview;
      break;
    case u'a':
    case u'A':
      command.mode = ScrCommand::Mode::kPasswordChange;
      break;
    case u'c':
    case u'C':
      // The mode is already kSettings by default; the break, unlike the default case's return,
      // goes on to read the owner's handle.
      break;
    default:
      return command;
  }
  // Blanks are skipped only when there is no colon: "/p  12" has the handle 12, "/c: 12" has none.
  std::u16string_view rest = text.substr(2);
  if (!rest.empty() && rest.front() == u':') {
    rest.remove_prefix(1);
  } else {
    rest = SkipBlanks(rest);
  }
  command.hasHandle = ParseHandle(rest, command.handle);
  return command;
}

std::u16string_view ScrArguments(std::u16string_view commandLine) {
  std::u16string_view text = SkipBlanks(commandLine);
  if (!text.empty() && text.front() == u'"') {
    const std::size_t close = text.find(u'"', 1);
    // A quote that is never closed takes the whole text, leaving no arguments.
    text.remove_prefix(close == std::u16string_view::npos ? text.size() : close + 1);
  } else {
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    text.remove_prefix(end);
  }
  return SkipBlanks(text);
}
