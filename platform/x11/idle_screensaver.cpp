// The idle launcher's source on an X server: the MIT-SCREEN-SAVER
// extension's time since the last input. One timer to the moment the
// session would have been idle long enough; while it is idle, the time is
// read again every kActiveCheckMs, and a time smaller than the one before
// is input. The server's own screen saver and its timeout are left alone.
#include <poll.h>
#include <time.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "platform/idle_source.h"

namespace platform {
namespace {

// How often the idle time is read while the session is idle, ms: how late,
// at most, the saver is stopped after input.
constexpr int kActiveCheckMs = 100;

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class X11Idle final : public IdleSource {
 public:
  X11Idle(xcb_connection_t* connection, xcb_window_t root, unsigned timeout_ms)
      : connection_(connection), root_(root), timeout_ms_(timeout_ms) {}
  ~X11Idle() override { xcb_disconnect(connection_); }

  const char* Name() const override { return "MIT-SCREEN-SAVER"; }

  // The first reading; false where the server does not answer.
  bool Start() {
    // Its notifications wake the launcher at once when the server's own
    // saver goes off, which is input.
    xcb_screensaver_select_input(connection_, root_, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    return Query();
  }

  int PrepareToPoll() override {
    xcb_flush(connection_);
    return xcb_get_file_descriptor(connection_);
  }

  int PollTimeoutMs() const override {
    if (idle_) return kActiveCheckMs;
    const long long due = read_at_ms_ + (static_cast<long long>(timeout_ms_) - idle_ms_);
    const long long left = due - NowMs();
    return left <= 0 ? 0 : static_cast<int>(left);
  }

  IdleSessionState Read(std::vector<IdleEvent>& events) override {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    if (xcb_connection_has_error(connection_) || !Query()) return Ended();
    if (!idle_ && idle_ms_ >= timeout_ms_) {
      idle_ = true;
      events.push_back(IdleEvent::kIdle);
    } else if (idle_ && idle_ms_ < timeout_ms_) {
      idle_ = false;
      events.push_back(IdleEvent::kActive);
    }
    return IdleSessionState::kOpen;
  }

  std::string Error() const override { return error_; }

 private:
  bool Query() {
    xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
        connection_, xcb_screensaver_query_info(connection_, root_), nullptr);
    if (!info) return false;
    idle_ms_ = info->ms_since_user_input;
    read_at_ms_ = NowMs();
    std::free(info);
    return true;
  }

  // The connection has gone: the server has ended (socket closed) is the
  // session's end; any other failure is reported.
  IdleSessionState Ended() {
    const int code = xcb_connection_has_error(connection_);
    if (code == 0 || code == XCB_CONN_ERROR) return IdleSessionState::kEnded;
    error_ = "the X connection failed (xcb error " + std::to_string(code) + ")";
    return IdleSessionState::kLost;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  unsigned timeout_ms_;
  // The time since the last input as last read, ms, and when it was read
  // (monotonic, ms).
  long long idle_ms_ = 0;
  long long read_at_ms_ = 0;
  bool idle_ = false;
  std::string error_;
};

}  // namespace

std::unique_ptr<IdleSource> OpenX11Idle(unsigned timeout_ms, std::string& why) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    why = "no DISPLAY";
    return nullptr;
  }
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    why = std::string("cannot open display ") + display;
    return nullptr;
  }
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection, &xcb_screensaver_id);
  if (!extension || !extension->present) {
    xcb_disconnect(connection);
    why = std::string("display ") + display + " has no MIT-SCREEN-SAVER extension";
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  auto source = std::make_unique<X11Idle>(connection, screens.data->root, timeout_ms);
  if (!source->Start()) {
    why = std::string("display ") + display + " does not answer";
    return nullptr;
  }
  return source;
}

}  // namespace platform
