#include "platform/posix/stop_deadline.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/posix/signals.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace platform {
namespace {

int g_pipe[2] = {-1, -1};  // the stop's signal number, one byte, to the watcher
int g_milliseconds = 0;
void (*g_end)(int) = nullptr;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_disarmed{false};

void Watch() {
  unsigned char signal = 0;
  for (;;) {
    const ssize_t n = read(g_pipe[0], &signal, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += g_milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(g_milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_nsec -= 1000000000L;
    ++deadline.tv_sec;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
  if (!g_disarmed.load()) g_end(signal);
}

// Under AddressSanitizer or valgrind the process's own end is where leaks
// are looked for, which a cut-short end would skip; the slower clean-up
// there gets all the time it needs.
bool Checked() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(RUNNING_ON_VALGRIND)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

static_assert(std::atomic<bool>::is_always_lock_free, "armed from signal handlers");

}  // namespace

void EnableStopDeadline(int milliseconds, void (*end)(int signal)) {
  if (g_pipe[0] >= 0 || end == nullptr || Checked()) return;
  MakePipe(g_pipe, O_CLOEXEC, "the stop's deadline");
  // A handler that arms the deadline never waits on a full pipe.
  fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
  g_milliseconds = milliseconds;
  g_end = end;
  // The watcher takes no signals: they stay the main thread's to handle.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread(Watch).detach();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void ArmStopDeadline(int signal) {
  if (g_pipe[1] < 0 || g_disarmed.load() || g_armed.exchange(true)) return;
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  const ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void DisarmStopDeadline() { g_disarmed.store(true); }

bool StopDeadlineArmed() { return g_armed.load(); }

bool StopDeadlineUsed() { return !Checked(); }

}  // namespace platform
