#include "app/idle_launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/child_process.h"

namespace {

// --- The command line.

struct ArgsCase {
  const char* name;
  std::vector<const char*> args;  // after the program's name
  bool accepted;
  unsigned after;
  std::vector<std::string> command;
  int notes;
};

class IdleOptionsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(IdleOptionsTest, ReadsTheCommandLine) {
  const ArgsCase& c = GetParam();
  std::vector<const char*> argv = {"vellumrig-idle"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const idle::Options options = idle::ParseOptions(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(options.error.empty(), c.accepted) << options.error;
  if (!c.accepted) return;
  EXPECT_EQ(options.after_seconds, c.after);
  EXPECT_EQ(options.command, c.command);
  EXPECT_EQ(static_cast<int>(options.notes.size()), c.notes);
}

using Words = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Arguments, IdleOptionsTest,
    ::testing::Values(
        ArgsCase{"None", {}, true, 300, {}, 0}, ArgsCase{"After", {"--after", "2"}, true, 2, {}, 0},
        ArgsCase{"AfterJoined", {"--after=45"}, true, 45, {}, 0},
        ArgsCase{"LastCounts", {"--after", "2", "--after", "7"}, true, 7, {}, 0},
        ArgsCase{"ZeroRaised", {"--after", "0"}, true, 1, {}, 1},
        ArgsCase{"HugeLowered", {"--after", "99999999"}, true, 86400, {}, 1},
        ArgsCase{"Command", {"--after", "1", "--", "/bin/false"}, true, 1, Words{"/bin/false"}, 0},
        // Everything after -- is the saver's, options that look like ours too.
        ArgsCase{"CommandArgs",
                 {"--", "vellumrig-saver", "--after", "3", "--"},
                 true,
                 300,
                 Words{"vellumrig-saver", "--after", "3", "--"},
                 0},
        ArgsCase{"EmptyCommand", {"--"}, false, 0, {}, 0},
        ArgsCase{"NotANumber", {"--after", "2s"}, false, 0, {}, 0},
        ArgsCase{"Negative", {"--after", "-1"}, false, 0, {}, 0},
        ArgsCase{"Missing", {"--after"}, false, 0, {}, 0},
        ArgsCase{"Unknown", {"--root"}, false, 0, {}, 0},
        ArgsCase{"CommandWithoutDashes", {"vellumrig"}, false, 0, {}, 0}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return info.param.name; });

TEST(IdleOptions, Help) {
  const char* argv[] = {"vellumrig-idle", "--help"};
  EXPECT_TRUE(idle::ParseOptions(2, argv).help);
}

TEST(IdleOptions, DefaultCommandCoversTheRootOnX11Only) {
  EXPECT_EQ(idle::DefaultCommand("/usr/libexec/xscreensaver/vellumrig-saver", false),
            (Words{"/usr/libexec/xscreensaver/vellumrig-saver", "--root"}));
  EXPECT_EQ(idle::DefaultCommand("vellumrig-saver", true), Words{"vellumrig-saver"});
}

// --- When the saver starts and stops: a table of what comes, one letter an
// event (I idle, A active, E the saver ended, F it could not start, Q the
// launcher is to end), and what the launcher does for each (s start, t stop,
// - nothing).

struct Sequence {
  const char* name;
  const char* events;
  const char* actions;
};

class LauncherTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(LauncherTest, StartsAndStops) {
  const Sequence& c = GetParam();
  idle::Launcher launcher;
  std::string done;
  auto letter = [](idle::Action action) {
    return action == idle::Action::kStart ? 's' : action == idle::Action::kStop ? 't' : '-';
  };
  for (const char* e = c.events; *e; ++e) {
    switch (*e) {
      case 'I':
        done += letter(launcher.OnIdle());
        break;
      case 'A':
        done += letter(launcher.OnActive());
        break;
      case 'E':
        done += letter(launcher.OnSaverEnded());
        break;
      case 'F':
        launcher.OnStartFailed();
        done += '-';
        break;
      case 'Q':
        done += letter(launcher.OnQuit());
        break;
    }
  }
  EXPECT_EQ(done, c.actions) << c.events;
}

INSTANTIATE_TEST_SUITE_P(
    Events, LauncherTest,
    ::testing::Values(
        // Idle starts it, input stops it, and again.
        Sequence{"IdleActiveTwice", "IAEIAE", "st-st-"},
        // A saver that fails (ends by itself, or cannot start) is not started
        // again in the same idle time, even where idle is said twice; the
        // next one starts it once.
        Sequence{"FailedWaitsForTheNextIdle", "IEIAIE", "s---s-"},
        Sequence{"CannotStartTwice", "IFIIAIF", "s----s-"},
        Sequence{"EndedThenInput", "IEAIAE", "s--st-"}, Sequence{"CannotStart", "IFAIF", "s--s-"},
        // Input while it is being stopped changes nothing.
        Sequence{"ActiveWhileStopping", "IAAE", "st--"},
        // Idle again before the stopped one has ended: the next starts once it has.
        Sequence{"IdleWhileStopping", "IAIE", "st-s"},
        Sequence{"IdleThenActiveWhileStopping", "IAIAE", "st---"},
        // The end stops a running saver, and nothing starts afterwards.
        Sequence{"QuitWhileRunning", "IQEI", "st--"}, Sequence{"QuitWhileWaiting", "QI", "--"},
        Sequence{"QuitWhileStopping", "IAIQE", "st---"}, Sequence{"ActiveFirst", "AIA", "-st"}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

// --- How a saver's end is reported.

int Exited(int status) { return (status & 0xff) << 8; }
int Signalled(int signal) { return signal & 0x7f; }

TEST(EndReport, SaysOneLineForAFailureOnly) {
  EXPECT_EQ(idle::EndReport("false", Exited(1), false),
            "vellumrig-idle: false ended with status 1");
  EXPECT_EQ(idle::EndReport("vellumrig", Exited(0), false), "");
  EXPECT_EQ(idle::EndReport("vellumrig", Exited(0), true), "");
  EXPECT_EQ(idle::EndReport("vellumrig-saver", Signalled(SIGTERM), true), "");
  EXPECT_NE(idle::EndReport("vellumrig-saver", Signalled(SIGTERM), false), "");
  EXPECT_EQ(idle::EndReport("vellumrig-saver", Signalled(SIGSEGV), true)
                .rfind("vellumrig-idle: vellumrig-saver ended by signal 11", 0),
            0u);
  EXPECT_EQ(idle::EndReport("x", Exited(3), true), "vellumrig-idle: x ended with status 3");
}

// --- The saver's process.

TEST(ChildProcess, ReportsACommandThatCannotRun) {
  platform::ChildProcess child;
  std::string why;
  EXPECT_FALSE(child.Start({"/nonexistent/vellumrig-saver"}, why));
  EXPECT_EQ(why, "cannot run /nonexistent/vellumrig-saver: No such file or directory");
  EXPECT_FALSE(child.running());
}

TEST(ChildProcess, WaitsForItsEnd) {
  platform::ChildProcess child;
  std::string why;
  ASSERT_TRUE(child.Start({"sh", "-c", "exit 3"}, why)) << why;
  EXPECT_GE(child.fd(), 0);
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_FALSE(child.running());
}

// The saver gets SIGTERM with its default action, even where the launcher
// blocks it (for its own signalfd).
TEST(ChildProcess, StopEndsItBySigterm) {
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_BLOCK, &stops, &before);
  platform::ChildProcess child;
  std::string why;
  ASSERT_TRUE(child.Start({"sleep", "600"}, why)) << why;
  child.Stop();
  const int status = child.Wait();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(ChildProcess, EndsWithItsOwner) {
  {
    platform::ChildProcess child;
    std::string why;
    ASSERT_TRUE(child.Start({"sleep", "600"}, why)) << why;
  }
  // The destructor has stopped and reaped it: no child of this process is left.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
