#include "platform/posix/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

ChildProcess::~ChildProcess() {
  if (!running()) return;
  Stop();
  Wait();
}

bool ChildProcess::Start(const std::vector<std::string>& command, std::string& why) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // The child writes exec's errno here; the pipe closes on a successful exec.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    why = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    why = std::string("cannot fork: ") + std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) {
    close(report[0]);
    // Whatever the launcher blocked or caught, the saver starts with the
    // default dispositions and no signal blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) ::signal(signal, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    execvp(argv[0], argv.data());
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    waitpid(pid, nullptr, 0);
    why = "cannot run " + command[0] + ": " + std::strerror(error);
    return false;
  }
  pid_ = pid;
  pidfd_ = pidfd_open(pid, 0);
  if (pidfd_ < 0) {
    why = std::string("cannot watch the saver: ") + std::strerror(errno);
    Stop();
    Wait();
    return false;
  }
  return true;
}

void ChildProcess::Stop() {
  if (running()) kill(pid_, SIGTERM);
}

int ChildProcess::Wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
  return status;
}

}  // namespace platform
