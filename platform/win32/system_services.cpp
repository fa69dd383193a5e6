// system.h on Windows: what platform/posix/ defines for the other backends,
// through win32.h.
#include "platform/system.h"

#include "platform/win32/win32.h"

namespace platform {

std::string ProgramName() { return win32::ProgramName(); }

// Windows has no termination signals of the POSIX kind.
bool StopSignalPending() { return false; }

char SystemDecimalSeparator() { return win32::DecimalSeparator(); }

std::uint32_t TickCount() { return win32::TickCount(); }

}  // namespace platform
