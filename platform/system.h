// The operating system's services that the portable part uses, the same
// under every window system of that system and so no backend's slot
// (backend.h): platform/posix/ defines them once for X11, Wayland and the
// null backend, platform/win32/system_services.cpp for Windows.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The executable's name, for titles and messages.
std::string ProgramName();

// A termination signal has come and the loop has not yet taken it. Windows,
// without such signals, answers false.
bool StopSignalPending();

// The decimal separator of the user's locale, '.' when it is not one
// character or the locale is unknown (see LocaleDecimalSeparator).
char SystemDecimalSeparator();

// Milliseconds from an arbitrary fixed origin (see GetTickCount).
std::uint32_t TickCount();

}  // namespace platform
