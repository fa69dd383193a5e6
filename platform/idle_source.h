// Where the idle launcher (vellumrig-idle) hears that the session has been
// idle for a time and that the user is active again: one source a session,
// from the window system's or the desktop's own idle service. Each source
// offers one file descriptor to poll and reads its events when it is
// readable; nothing here inhibits, locks or changes the session's idle
// settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class IdleEvent {
  kIdle,    // no input for the time asked
  kActive,  // input again after kIdle
};

// How a source's session stands after reading its events.
enum class IdleSessionState {
  kOpen,
  kEnded,  // the session ended (the server closed the connection, the service left the bus)
  kLost,   // an error on the connection; the reason is in Error()
};

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // For messages: "ext_idle_notifier_v1", "org.gnome.Mutter.IdleMonitor", ...
  virtual const char* Name() const = 0;
  // Sends what is queued and returns the descriptor to poll for POLLIN.
  virtual int PrepareToPoll() = 0;
  // The longest wait before Read must be called even without input on the
  // descriptor, in milliseconds; -1 for none.
  virtual int PollTimeoutMs() const { return -1; }
  // Reads and handles what came (also called after a poll timeout); appends
  // the events in the order they came.
  virtual IdleSessionState Read(std::vector<IdleEvent>& events) = 0;
  // Called once when Read returned kLost.
  virtual std::string Error() const = 0;
};

// Each opener returns the source, or nothing with the reason in `why` (the
// service is not there, or the session offers no idle protocol).
//
// The Wayland compositor in WAYLAND_DISPLAY / WAYLAND_SOCKET, through
// ext_idle_notifier_v1, else org_kde_kwin_idle. `reachable` tells whether
// a compositor answered at all, idle protocol or not.
std::unique_ptr<IdleSource> OpenWaylandIdle(unsigned timeout_ms, bool& reachable, std::string& why);
// GNOME's idle monitor on the session bus.
std::unique_ptr<IdleSource> OpenMutterIdle(unsigned timeout_ms, std::string& why);
// The X server in DISPLAY, through the MIT-SCREEN-SAVER extension.
std::unique_ptr<IdleSource> OpenX11Idle(unsigned timeout_ms, std::string& why);

}  // namespace platform
