// Runs a command as a child subreaper: every process that the command's
// descendants leave behind when they end (the daemons dbus-launch forks, the
// services a bus starts, a panel's plugins, a window manager's bar) becomes
// a child of this process instead of init's, so that a test's clean-up finds
// and ends everything it started, however it was started.
//
//   subreaper command [args...]
//     Stays the subreaper across exec: the end-to-end scripts run themselves
//     this way (tests/e2e/lib.sh).
//
//   subreaper --log LOG command [args...]
//     Forks the command and reports how each descendant ends, so that a test
//     can read the exit status of a process a screen-saver host started (the
//     host may end before its saver does). Appends one line per ended
//     descendant to LOG: "NAME PID exit STATUS" or "NAME PID signal NUMBER",
//     NAME being the process's command name. SIGTERM and SIGINT are passed
//     on to the command. Ends, with the command's status, once no
//     descendant is left.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Runs argv[0..] as a child, logs every descendant's end; the command's status.
int RunAndReport(std::FILE* log, char** command) {
  const pid_t child = fork();
  if (child < 0) {
    std::perror("subreaper: fork");
    return 1;
  }
  if (child == 0) {
    execvp(command[0], command);
    std::perror("subreaper: exec");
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
  return commandStatus;
}

}  // namespace

int main(int argc, char** argv) {
  const bool logging = argc >= 2 && std::strcmp(argv[1], "--log") == 0;
  const int first = logging ? 3 : 1;  // the command's index in argv
  if (argc <= first) {
    std::fprintf(stderr, "usage: subreaper [--log LOG] command [args...]\n");
    return 2;
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::perror("subreaper: PR_SET_CHILD_SUBREAPER");
    return 1;
  }
  if (!logging) {
    execvp(argv[first], argv + first);
    std::perror("subreaper: exec");
    return 127;
  }
  std::FILE* log = std::fopen(argv[2], "a");
  if (log == nullptr) {
    std::perror("subreaper: log");
    return 1;
  }
  const int status = RunAndReport(log, argv + first);
  std::fclose(log);
  return status;
}
