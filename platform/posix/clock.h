// The one clock of the POSIX backends.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of the monotonic clock (CLOCK_MONOTONIC: from an arbitrary
// fixed origin, never set back). The event loop's timers and GetTickCount
// both read it.
std::uint64_t MonotonicMs();

}  // namespace platform
