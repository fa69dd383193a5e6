// vellumrig-idle: starts the saver when the session has been idle for a
// time and stops it at the next input, through the first idle service the
// session offers (platform/idle_source.h). It inhibits, locks and changes
// nothing; it ends with the session, and on SIGTERM, SIGINT or SIGHUP stops
// the saver first.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/idle_launcher.h"
#include "platform/idle_source.h"
#include "platform/posix/child_process.h"

namespace {

// The default saver: beside this executable (a build tree), where the
// installation puts it relative to this executable's folder, else on PATH.
std::string FindSaver() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string folder(self, static_cast<std::size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    for (const std::string& path :
         {folder + "vellumrig-saver", folder + VELLUMRIG_SAVER_FROM_BINDIR "/vellumrig-saver"}) {
      char real[PATH_MAX];
      if (access(path.c_str(), X_OK) == 0) return realpath(path.c_str(), real) ? real : path;
    }
  }
  return "vellumrig-saver";
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
  const idle::Options options = idle::ParseOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "vellumrig-idle: %s\n%s", options.error.c_str(), idle::kUsage.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(idle::kUsage.c_str(), stdout);
    return 0;
  }
  for (const std::string& note : options.notes)
    std::fprintf(stderr, "vellumrig-idle: %s\n", note.c_str());

  // The stop signals are read from a descriptor, as the other events are.
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, signal);
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  const int signals = signalfd(-1, &stops, SFD_CLOEXEC);
  if (signals < 0) {
    std::perror("vellumrig-idle: signalfd");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);

  const unsigned timeout_ms = options.after_seconds * 1000;
  bool wayland = false;
  std::string why_wayland, why_gnome, why_x11;
  std::unique_ptr<platform::IdleSource> source =
      platform::OpenWaylandIdle(timeout_ms, wayland, why_wayland);
  if (!source) source = platform::OpenMutterIdle(timeout_ms, why_gnome);
  if (!source) source = platform::OpenX11Idle(timeout_ms, why_x11);
  if (!source) {
    std::fprintf(
        stderr,
        "vellumrig-idle: the session offers no idle service (Wayland: %s; GNOME: %s; X11: %s)\n",
        why_wayland.c_str(), why_gnome.c_str(), why_x11.c_str());
    return 1;
  }
  const std::vector<std::string> command =
      options.command.empty() ? idle::DefaultCommand(FindSaver(), wayland) : options.command;
  const std::string name = BaseName(command[0]);

  idle::Launcher launcher;
  platform::ChildProcess saver;
  auto act = [&](idle::Action action) {
    if (action == idle::Action::kStop) saver.Stop();
    if (action != idle::Action::kStart) return;
    std::string why;
    if (!saver.Start(command, why)) {
      std::fprintf(stderr, "vellumrig-idle: %s\n", why.c_str());
      launcher.OnStartFailed();
    }
  };
  // Reaps the saver, saying how it ended where that is not as expected.
  auto reap = [&]() {
    const std::string report = idle::EndReport(name, saver.Wait(), launcher.stopping());
    if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
  };
  // Stops a saver still running and waits for it. Where the session has
  // ended, a saver that failed with it (its display gone too) is not
  // reported.
  auto finish = [&](bool session_ended) {
    if (launcher.OnQuit() == idle::Action::kStop) saver.Stop();
    if (!saver.running()) return;
    if (session_ended) {
      saver.Wait();
    } else {
      reap();
    }
  };

  std::vector<platform::IdleEvent> events;
  for (;;) {
    pollfd fds[3] = {
        {source->PrepareToPoll(), POLLIN, 0}, {signals, POLLIN, 0}, {saver.fd(), POLLIN, 0}};
    const nfds_t count = saver.running() ? 3 : 2;
    if (poll(fds, count, source->PollTimeoutMs()) < 0 && errno != EINTR) {
      std::perror("vellumrig-idle: poll");
      finish(false);
      return 1;
    }
    if (fds[1].revents & POLLIN) {
      finish(false);
      return 0;
    }
    if (count == 3 && (fds[2].revents & POLLIN)) {
      reap();
      act(launcher.OnSaverEnded());
    }
    events.clear();
    const platform::IdleSessionState state = source->Read(events);
    for (platform::IdleEvent event : events) {
      act(event == platform::IdleEvent::kIdle ? launcher.OnIdle() : launcher.OnActive());
    }
    if (state == platform::IdleSessionState::kOpen) continue;
    finish(true);
    if (state == platform::IdleSessionState::kEnded) return 0;
    std::fprintf(stderr, "vellumrig-idle: %s: %s\n", source->Name(), source->Error().c_str());
    return 1;
  }
}
