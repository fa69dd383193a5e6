// A child process the idle launcher starts and stops: started with the
// launcher's environment, ended with the launcher even where the launcher
// itself is killed (the parent-death signal), watched through a pidfd.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Stops and waits for a child still running.
  ~ChildProcess();

  // Runs `command` (its first word looked up on PATH unless it has a
  // slash). False, with the reason in `why`, where it cannot be run.
  bool Start(const std::vector<std::string>& command, std::string& why);
  bool running() const { return pid_ > 0; }
  // Readable once the child has ended; -1 while none runs.
  int fd() const { return pidfd_; }
  // Sends SIGTERM.
  void Stop();
  // Reaps the child once fd() is readable (or blocks until it ends);
  // returns its wait status.
  int Wait();

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
};

}  // namespace platform
