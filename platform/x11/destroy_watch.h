// The main window's destruction noticed at once, whatever the main thread is
// doing.
//
// The main thread reads the X events only between calls into the GL driver,
// and some of those are single and long at the largest drawables (the first
// allocation and clearing of a 16384 x 16384 window's buffers when a context
// is made current, or at the first swap). A window destroyed during such a
// call would start the stop's deadline only once the call is over, where a
// termination signal starts it at once. The watch follows the window's
// structure from a connection and a thread of its own, and on its
// destruction starts the stop's deadline (ArmStopDeadline), as the signal's
// handler does; the main thread's own handling of the destruction is
// unchanged. It uses xcb rather than Xlib, whose error handler is the
// process's.
#pragma once

#include <cstdint>
#include <thread>

struct xcb_connection_t;

namespace platform {

class DestroyWatch {
 public:
  DestroyWatch() = default;
  DestroyWatch(const DestroyWatch&) = delete;
  DestroyWatch& operator=(const DestroyWatch&) = delete;
  ~DestroyWatch() { Stop(); }

  // Watches `window` on the display named `display` (as Xlib names it);
  // the window must exist on the server already (a round trip on the main
  // connection after it was made or looked at). A window gone by the time
  // the watch asks about it counts as destroyed. Does nothing where the
  // stop's deadline is never used (StopDeadlineUsed), or when the
  // connection or the thread cannot be had; a watch already running is
  // paused first, and its connection serves again. Before the deadline is
  // enabled, a destruction it sees changes nothing.
  void Start(const char* display, std::uint32_t window);
  // Stops following the window, as this client is about to destroy it
  // itself: wakes the thread and joins it; the connection stays for the
  // next Start. It never waits on the server.
  void Pause();
  // Ends the watch: Pause, and the connection closed.
  void Stop();

 private:
  xcb_connection_t* connection_ = nullptr;
  int wake_[2] = {-1, -1};  // a byte written ends the thread's wait
  std::thread thread_;
};

}  // namespace platform
