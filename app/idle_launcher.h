// The idle launcher's pure logic: its command line, and when the saver is
// started and stopped as the session goes idle and active, apart from any
// window system or process, for the tests.
#pragma once

#include <string>
#include <vector>

namespace idle {

// Seconds without input before the saver starts, by default and at most.
constexpr unsigned kDefaultAfterSeconds = 300;
constexpr unsigned kMinAfterSeconds = 1;
constexpr unsigned kMaxAfterSeconds = 86400;

extern const std::string kUsage;

struct Options {
  unsigned after_seconds = kDefaultAfterSeconds;
  // The saver's command line after "--"; empty for the default saver.
  std::vector<std::string> command;
  bool help = false;
  // Not empty: the command line is wrong (usage, status 2).
  std::string error;
  // Lines for stderr that do not stop the launcher (a value brought into range).
  std::vector<std::string> notes;
};

Options ParseOptions(int argc, const char* const* argv);

// The default saver's command: `saver` (its path), with --root where the
// session is not a Wayland one (on X11 the saver covers the screen on the
// root window; elsewhere it would open a window of its own for trying it).
std::vector<std::string> DefaultCommand(const std::string& saver, bool wayland_session);

// What the launcher does next.
enum class Action { kNone, kStart, kStop };

// idle → the saver starts; active → it is stopped (SIGTERM, then waited
// for). A saver that ends by itself, or cannot start, is not started again
// before the next idle: one failure a period, never a loop. An idle that
// comes while a stopped saver has not yet ended starts the next one once
// it has.
class Launcher {
 public:
  enum class State { kWaiting, kRunning, kStopping };

  Action OnIdle();
  Action OnActive();
  // The saver could not be started.
  void OnStartFailed();
  // The saver has ended; returns kStart where an idle came meanwhile.
  Action OnSaverEnded();
  // The launcher is to end: kStop while a saver runs.
  Action OnQuit();
  State state() const { return state_; }
  // The saver running now was stopped by the launcher (its end is expected).
  bool stopping() const { return state_ == State::kStopping; }

 private:
  State state_ = State::kWaiting;
  bool idle_ = false;         // the session is idle now
  bool start_after_ = false;  // start again once the stopped saver has ended
  bool quitting_ = false;
};

// The line for stderr about a saver that ended (a wait status as waitpid
// gives it), or nothing: a saver the launcher stopped that ended by SIGTERM
// or with status 0, or one that ended by itself with status 0, says nothing.
std::string EndReport(const std::string& name, int wait_status, bool stopped);

}  // namespace idle
