#include "platform/x11/destroy_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/posix/stop_deadline.h"

namespace platform {
namespace {

// True when the event tells that `window` is gone: its DestroyNotify, or the
// error of the request that selected its events, made on a window that no
// longer exists.
bool TellsGone(const xcb_generic_event_t& event, std::uint32_t window) {
  const auto type = static_cast<std::uint8_t>(event.response_type & ~0x80);
  if (type == XCB_DESTROY_NOTIFY) {
    return reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == window;
  }
  if (type == 0) {
    const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
    return error.error_code == XCB_WINDOW && error.resource_id == window;
  }
  return false;
}

// The thread: waits on the connection and the wake-up pipe only, so that
// Pause never waits on the server. A lost connection ends the watch.
void Watch(xcb_connection_t* connection, std::uint32_t window, int wake) {
  const int fd = xcb_get_file_descriptor(connection);
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const bool gone = TellsGone(*event, window);
      std::free(event);
      if (gone) {
        ArmStopDeadline(0);
        return;
      }
    }
    if (xcb_connection_has_error(connection) != 0) return;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
  }
}

}  // namespace

void DestroyWatch::Start(const char* display, std::uint32_t window) {
  Pause();
  if (!StopDeadlineUsed()) return;
  if (connection_ == nullptr) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
      xcb_disconnect(connection);
      return;
    }
    connection_ = connection;
  }
  // Unchecked: a window already gone answers with an error, which the
  // thread reads among the events. What is still queued about a window
  // watched before (its destruction by this client) names another window.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
  // The thread takes no signals: they stay the main thread's to handle.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    thread_ = std::thread(Watch, connection_, window, wake_[0]);
  } catch (const std::system_error&) {
    // Without a thread, the main thread's own handling is all there is.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void DestroyWatch::Pause() {
  if (!thread_.joinable()) return;
  const char byte = 1;
  ssize_t done = write(wake_[1], &byte, 1);
  thread_.join();
  // The wake-up is read off, for the next thread not to end at once.
  char drained = 0;
  done = read(wake_[0], &drained, 1);
  (void)done;
}

void DestroyWatch::Stop() {
  Pause();
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (connection_ != nullptr) xcb_disconnect(connection_);
  connection_ = nullptr;
}

}  // namespace platform
