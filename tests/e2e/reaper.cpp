// Runs a command as a child subreaper and reports how each of its
// descendants ends, so that a test can read the exit status of a process a
// screen-saver host started (the host may end before its saver does, which
// then passes to the nearest subreaper).
//
//   reaper LOG command [args...]
//
// Appends one line per ended descendant to LOG: "NAME PID exit STATUS" or
// "NAME PID signal NUMBER", NAME being the process's command name. SIGTERM
// and SIGINT are passed on to the command. Ends, with the command's status,
// once no descendant is left.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

volatile pid_t g_child = 0;

void PassOn(int signal) {
  if (g_child > 0) kill(g_child, signal);
}

std::string CommandName(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name.empty() ? "?" : name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: reaper LOG command [args...]\n");
    return 2;
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::perror("reaper: PR_SET_CHILD_SUBREAPER");
    return 1;
  }
  std::FILE* log = std::fopen(argv[1], "a");
  if (log == nullptr) {
    std::perror("reaper: log");
    return 1;
  }
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror("reaper: exec");
    _exit(127);
  }
  g_child = child;
  struct sigaction action {};
  action.sa_handler = PassOn;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  int commandStatus = 1;
  for (;;) {
    siginfo_t info{};
    // Looked at before it is reaped, while its name can still be read.
    if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: nobody left
    }
    const std::string name = CommandName(info.si_pid);
    int status = 0;
    waitpid(info.si_pid, &status, 0);
    if (WIFEXITED(status)) {
      std::fprintf(log, "%s %d exit %d\n", name.c_str(), info.si_pid, WEXITSTATUS(status));
    } else {
      std::fprintf(log, "%s %d signal %d\n", name.c_str(), info.si_pid, WTERMSIG(status));
    }
    std::fflush(log);
    if (info.si_pid == child) {
      commandStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  std::fclose(log);
  return commandStatus;
}
