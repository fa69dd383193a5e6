// A stop that one long call into the GL driver cannot hold up.
//
// Most of a huge frame is cut into slices that a stop interrupts, but some
// driver calls are single and long at the largest drawables: allocating and
// clearing a gigabyte of buffers when a window first gets that size, and
// releasing them when the context goes. Once a stop has been asked for, a
// watcher thread gives the program's own clean-up a fixed time; when that
// runs out, it ends the process there and then, skipping the rest: the GL
// context is not destroyed nor the display closed (the X server frees the
// windows, the GL context and everything else of a client that goes), no
// exit handlers run and nothing buffered in stdio is written.
#pragma once

namespace platform {

// Starts the watcher. `end` ends the process once the time after a stop
// has run out; it gets the stop signal's number (0 for a stop without
// one), runs on the watcher thread and must be async-signal-safe. Under
// AddressSanitizer or valgrind it does nothing: their leak checks run as
// the process ends by itself.
void EnableStopDeadline(int milliseconds, void (*end)(int signal));

// Starts the time for the stop, once: later calls change nothing. A no-op
// until EnableStopDeadline and after DisarmStopDeadline. Async-signal-safe.
void ArmStopDeadline(int signal);

// The clean-up is over: the watcher no longer ends the process.
void DisarmStopDeadline();

// Whether a stop has started the time (and it was not a no-op), disarmed
// since or not.
bool StopDeadlineArmed();

// False where EnableStopDeadline does nothing (under AddressSanitizer or
// valgrind): there, what only arms the deadline is not worth doing.
bool StopDeadlineUsed();

// The time the clean-up after a stop gets, in milliseconds. With the
// process's own end after it, it keeps a stop within a second.
constexpr int kStopDeadlineMs = 400;

}  // namespace platform
