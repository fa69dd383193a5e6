/*
 * Turns the command line into options, and session events into the single action the caller must
 * carry out next. Launcher touches no process: OnIdle returning kStart has already moved it to
 * kRunning, so a caller whose start fails has to report that through OnStartFailed, and after
 * kStop it stays in kStopping until OnSaverEnded. EndReport's stopped flag must be read before
 * OnSaverEnded, which leaves kStopping.
 */
#include "app/idle_launcher.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace idle {

const std::string kUsage =
    "usage: vellumrig-idle [--after SECONDS] [-- COMMAND [ARG...]]\n"
    "Starts the saver when the session has had no input for SECONDS (1 to 86400,\n"
    "default 300) and stops it at the next input; again at every idle.\n"
    "COMMAND is the saver to run (default: vellumrig-saver, with --root on X11).\n"
    "  --after SECONDS  idle time before the saver starts\n"
    "  --help           this text\n";

namespace {

// The number in `text`, or false where it is not a whole decimal number.
bool ReadNumber(const std::string& text, unsigned long long& value) {
  // Eighteen digits fit in 64 bits, so strtoull below cannot overflow. Longer input, leading zeros
  // included, is refused as no number instead of being clamped.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      // Everything after "--" is copied unread, so even --help there belongs to the saver.
      for (int j = i + 1; j < argc; ++j) options.command.emplace_back(argv[j]);
      if (options.command.empty()) options.error = "-- names no command";
      return options;
    }
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so a bad argument after --help still sets the error.
      options.help = true;
      continue;
    }
    std::string value;
    if (arg == "--after") {
      if (i + 1 >= argc) {
        options.error = "--after needs a number of seconds";
        return options;
      }
      value = argv[++i];
    } else if (arg.rfind("--after=", 0) == 0) {
      value = arg.substr(8);
    } else {
      options.error = "unknown argument " + arg;
      return options;
    }
    unsigned long long seconds = 0;
    if (!ReadNumber(value, seconds)) {
      options.error = "--after " + value + " is not a number of seconds";
      return options;
    }
    // 0 becomes 1 and 100000 becomes 86400, each with a note. The upper bound also keeps the
    // caller's conversion to milliseconds within 32 bits.
    const unsigned long long clamped =
        seconds < kMinAfterSeconds ? kMinAfterSeconds
                                   : (seconds > kMaxAfterSeconds ? kMaxAfterSeconds : seconds);
    if (clamped != seconds) {
      options.notes.push_back(
          "--after " + value + " is out of range (" + std::to_string(kMinAfterSeconds) + " to " +
          std::to_string(kMaxAfterSeconds) + "): using " + std::to_string(clamped));
    }
    options.after_seconds = static_cast<unsigned>(clamped);
  }
  return options;
}

std::vector<std::string> DefaultCommand(const std::string& saver, bool wayland_session) {
  std::vector<std::string> command{saver};
  if (!wayland_session) command.emplace_back("--root");
  return command;
}

Action Launcher::OnIdle() {
  // An idle the launcher already had (a source that says it twice) starts
  // nothing: a saver that failed in this idle time stays failed until the
  // next one.
  const bool again = idle_;
  idle_ = true;
  if (quitting_) return Action::kNone;
  switch (state_) {
    case State::kWaiting:
      if (again) return Action::kNone;
      state_ = State::kRunning;
      return Action::kStart;
    case State::kStopping:
      // The old saver is still ending, so the start is only remembered; OnSaverEnded carries it
      // out and two savers never overlap.
      start_after_ = true;
      return Action::kNone;
    case State::kRunning:
      return Action::kNone;
  }
  return Action::kNone;
}

Action Launcher::OnActive() {
  idle_ = false;
  // Input cancels a remembered start: after idle, active, idle, active, the saver's end starts
  // nothing.
  start_after_ = false;
  if (state_ != State::kRunning) return Action::kNone;
  state_ = State::kStopping;
  return Action::kStop;
}

void Launcher::OnStartFailed() {
  // idle_ stays true, which makes a repeated idle event return kNone instead of retrying.
  state_ = State::kWaiting;
  start_after_ = false;
}

Action Launcher::OnSaverEnded() {
  // Worked out before start_after_ is cleared. A saver that ended by itself was in kRunning, so
  // this is false and the launcher waits for the next idle.
  const bool again = state_ == State::kStopping && start_after_ && idle_ && !quitting_;
  start_after_ = false;
  state_ = again ? State::kRunning : State::kWaiting;
  return again ? Action::kStart : Action::kNone;
}

Action Launcher::OnQuit() {
  // Never reset: from here on neither OnIdle nor OnSaverEnded can return kStart.
  quitting_ = true;
  start_after_ = false;
  if (state_ != State::kRunning) return Action::kNone;
  state_ = State::kStopping;
  return Action::kStop;
}

std::string EndReport(const std::string& name, int wait_status, bool stopped) {
  if (WIFEXITED(wait_status)) {
    const int status = WEXITSTATUS(wait_status);
    if (status == 0) return "";
    return "vellumrig-idle: " + name + " ended with status " + std::to_string(status);
  }
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    // SIGTERM is expected only after a requested stop; one sent from elsewhere is reported, as is
    // any other signal.
    if (stopped && signal == SIGTERM) return "";
    const char* description = strsignal(signal);
    return "vellumrig-idle: " + name + " ended by signal " + std::to_string(signal) +
           (description ? std::string(" (") + description + ")" : std::string());
  }
  return "";
}

}  // namespace idle
