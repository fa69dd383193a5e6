#include "platform/posix/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/posix/stop_deadline.h"
#include "platform/report.h"
#include "platform/system.h"

namespace platform {
namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_firstSignal = 0;  // 0 while none came
bool g_endLikeASaver = false;

void OnTerminationSignal(int signal) {
  if (g_firstSignal == 0) g_firstSignal = signal;
  ArmStopDeadline(signal);
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  const ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

// Ends the process by `signal`'s default action. Async-signal-safe.
void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

// How a stop whose clean-up has run out of time ends the process (on the
// deadline's watcher thread).
void EndAsProgram(int) { _exit(0); }
// As the stop signal's default action ends a process, as hosts expect of a
// saver they stop; with status 0 when its window went away.
void EndAsSaver(int signal) {
  if (signal == 0) _exit(0);
  EndBySignal(signal);
  _exit(128 + signal);
}

}  // namespace

void MakePipe(int fds[2], int flags, const char* purpose) {
  if (pipe2(fds, flags) != 0) Fatal(std::string("cannot create a pipe for ") + purpose);
}

void CatchTerminationSignals() {
  if (g_pipe[0] >= 0) return;
  MakePipe(g_pipe, O_CLOEXEC | O_NONBLOCK, "signals");
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int TerminationSignalFd() { return g_pipe[0]; }

bool TakeTerminationSignals() {
  if (g_pipe[0] < 0) return false;
  char buffer[16];
  bool signalled = false;
  while (read(g_pipe[0], buffer, sizeof buffer) > 0) signalled = true;
  return signalled;
}

void BoundStops() {
  EnableStopDeadline(kStopDeadlineMs, g_endLikeASaver ? EndAsSaver : EndAsProgram);
}

int TerminationSignalCaught() { return g_firstSignal; }

bool StopSignalPending() {
  if (g_pipe[0] < 0) return false;
  pollfd fd{g_pipe[0], POLLIN, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

void EndLikeASaver() {
  g_endLikeASaver = true;
  BoundStops();
}

void EndByStopSignal() {
  if (g_firstSignal == 0) return;
  // What the program wrote is out before the signal ends it.
  std::fflush(nullptr);
  EndBySignal(g_firstSignal);
}

}  // namespace platform
