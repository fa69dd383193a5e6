// Runs a command as a child subreaper, which it stays across exec: every
// process that the command's descendants leave behind when they end (the
// daemons dbus-launch forks, the services a bus starts, a panel's plugins, a
// window manager's bar) becomes the command's own child instead of init's.
// The end-to-end scripts run themselves this way (tests/e2e/lib.sh), so that
// their clean-up finds and ends everything they started, however it was
// started.
//
//   subreaper command [args...]
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: subreaper command [args...]\n");
    return 2;
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::perror("subreaper: PR_SET_CHILD_SUBREAPER");
    return 1;
  }
  execvp(argv[1], argv + 1);
  std::perror("subreaper: exec");
  return 127;
}
