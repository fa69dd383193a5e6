// The program's name on POSIX systems (system.h).
#include <cerrno>

#include "platform/system.h"

std::string platform::ProgramName() { return program_invocation_short_name; }
