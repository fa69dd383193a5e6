// Says what it was started with, as a screen saver reads its command line,
// and whether the handle names a window: a program for testing what starts
// savers (tests/win/preview_host.cpp), which is no saver itself.
//
// Prints "mode M handle H window WxH" (or "... no window"), M one of
// fullscreen, preview, settings, password. Status 7 when the handle names
// a window, 3 when it does not.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/scr_command_line.h"

namespace {

// The command line in UTF-16, as the saver reads it.
std::u16string CommandLine() {
  const std::wstring_view line = GetCommandLineW();
  return std::u16string(line.begin(), line.end());
}

}  // namespace

int main() {
  const ScrCommand command = ParseScrCommandLine(ScrArguments(CommandLine()));
  const char* mode = "settings";
  switch (command.mode) {
    case ScrCommand::Mode::kFullScreen:
      mode = "fullscreen";
      break;
    case ScrCommand::Mode::kPreview:
      mode = "preview";
      break;
    case ScrCommand::Mode::kSettings:
      break;
    case ScrCommand::Mode::kPasswordChange:
      mode = "password";
      break;
  }
  const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(command.handle));
  RECT client{};
  if (command.hasHandle && IsWindow(window) && GetClientRect(window, &client)) {
    std::printf("mode %s handle %llu window %ldx%ld\n", mode,
                static_cast<unsigned long long>(command.handle), client.right, client.bottom);
    std::fflush(stdout);
    return 7;
  }
  std::printf("mode %s handle %llu no window\n", mode,
              static_cast<unsigned long long>(command.handle));
  std::fflush(stdout);
  return 3;
}
