// Termination signals on POSIX systems: SIGTERM, SIGINT and SIGHUP stop the
// program. A signal handler may do next to nothing, so each such signal only
// arms the stop's deadline (stop_deadline.h), is noted for EndByStopSignal
// and writes a byte into a pipe, whose reading end wakes the
// event loop; the loop then closes the main form.
#pragma once

namespace platform {

// Catches the termination signals from now on (once; later calls do
// nothing), and ignores SIGPIPE: a write to a server that has gone must
// fail with EPIPE, so that the library reports the lost connection, rather
// than kill the program silently.
void CatchTerminationSignals();
// The pipe's reading end, for the loop to wait on; -1 before
// CatchTerminationSignals.
int TerminationSignalFd();
// Reads off what the signals wrote; true when any came since the last call.
bool TakeTerminationSignals();

// From now on a stop's clean-up gets kStopDeadlineMs, after which the
// process ends: with status 0, or, after EndLikeASaver, by the
// stop signal. Once; later calls do nothing.
void BoundStops();

// The first termination signal that came, 0 while none did.
int TerminationSignalCaught();
// From now on the program ends as screen-saver hosts expect of a saver they
// stop: a stop's clean-up gets a bounded time (BoundStops), after which a
// stop by a termination signal ends the process by that signal.
void EndLikeASaver();
// When a termination signal came, ends the process by that signal's default
// action; returns otherwise.
void EndByStopSignal();

// Makes a pipe with pipe2's `flags`; the layer cannot work without one, so
// a failure ends the program (Fatal), naming `purpose`.
void MakePipe(int fds[2], int flags, const char* purpose);

}  // namespace platform
