// The layer's one error sink: every line it writes to stderr starts with the
// program's name (ProgramName).
#pragma once

#include <functional>
#include <string>

namespace platform {

// Ends the program: one line "<program>: <message>" on stderr, status 1. The
// layer's answer to what it cannot do without (a display, a window it was
// given, a pipe, a timer).
[[noreturn]] void Fatal(const std::string& message);

// Says once per distinct topic why something degraded (for example why there
// is no picture); later calls with the same topic say nothing.
void NoteOnce(const std::string& topic, const std::string& message);

// A backend reports a protocol error that none of its deliberate traps
// expected. It is counted (UntrappedProtocolErrors, trace.h); in strict mode
// the program ends with `describe()` as its one line.
void UntrappedProtocolError(const std::function<std::string()>& describe);

}  // namespace platform
