#include "platform/x11/event_loop.h"

#include <poll.h>

#include "platform/posix/clock.h"
#include "platform/x11/connection.h"
#include "platform/x11/keyboard_map.h"
#include "platform/x11/message_box.h"
#include "platform/x11/x11_window.h"

namespace platform {
namespace {

// Every window of this backend is an X11Window.
template <class F>
void ForEachWindow(F&& f) {
  for (FormWindow* w : FormWindow::Windows()) f(*X11Window::Of(w));
}

// Whether the next queued event is a pointer motion that makes `motion`
// stale: the same window and the same buttons and modifiers held. Only what
// Xlib has already read is looked at, so this never waits.
bool SupersededMotion(::Display* d, const XMotionEvent& motion) {
  if (XEventsQueued(d, QueuedAlready) == 0) return false;
  XEvent next;
  XPeekEvent(d, &next);
  return next.type == MotionNotify && next.xmotion.window == motion.window &&
         next.xmotion.state == motion.state;
}

}  // namespace

EventLoop& EventLoop::Get() {
  static EventLoop loop;
  return loop;
}

std::uint64_t EventLoop::Now() { return MonotonicMs(); }

EventLoop::EventLoop() : loop_(*this, &EventLoop::Now) {}

bool EventLoop::Owns(Window window) const {
  if (modal_ != nullptr && window == modal_->window()) return true;
  for (FormWindow* w : FormWindow::Windows()) {
    if (X11Window::Of(w)->Owns(window)) return true;
  }
  return false;
}

void EventLoop::Dispatch(const XEvent& event) {
  const Connection& c = Server();
  // A new keymap or layout counts from the next key on, in the main window
  // and in a message box alike.
  if (KeyboardOf(c.display).HandleEvent(event)) return;
  if (event.type == ClientMessage && event.xclient.message_type == c.wmProtocols &&
      event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == c.netWmPing) {
    // Answered at the end of the round, once every event before it has been
    // handled and the paint and timers it may have caused have run.
    if (Owns(event.xclient.window)) pings_.push_back(event.xclient);
    return;
  }
  if (event.xany.window == c.root) {
    // Only the root's own structure events are selected: its size changed.
    // The saver drawing into the root follows its exposures too.
    if (event.type == ConfigureNotify) ForEachWindow([](X11Window& w) { w.ScreenChanged(); });
    ForEachWindow([&event, &c](X11Window& w) {
      if (w.xid() == c.root) w.HandleEvent(event);
    });
    return;
  }
  if (modal_ != nullptr && event.xany.window == modal_->window()) {
    modal_->HandleEvent(event);
    return;
  }
  for (FormWindow* w : FormWindow::Windows()) {
    if (X11Window::Of(w)->Owns(event.xany.window)) {
      X11Window::Of(w)->HandleEvent(event);
      return;
    }
  }
}

bool EventLoop::DeliverQueued(TForm* main) {
  ::Display* d = Server().display;
  auto closing = [main] { return main != nullptr && main->Closing(); };
  bool any = false;
  // Of consecutive pointer motions only the latest is delivered; a drag adds
  // up the same either way. (A handler that runs a modal loop, the message
  // box's, takes events from the same queue, hence the check that one is
  // still there.)
  for (int queued = XPending(d); queued > 0 && !closing() && XEventsQueued(d, QueuedAlready) > 0;
       --queued) {
    XEvent event;
    XNextEvent(d, &event);
    any = true;
    if (event.type == MotionNotify && SupersededMotion(d, event.xmotion)) continue;
    Dispatch(event);
  }
  return any;
}

void EventLoop::TakeOtherCloses() {
  // A window another client made, gone (found by a failed request as well
  // as by its destruction), closes its form.
  ForEachWindow([](X11Window& w) { w.CloseIfGone(); });
}

void EventLoop::Paint(FormWindow& window) { X11Window::Of(&window)->Paint(); }

void EventLoop::EndRound() {
  const Connection& c = Server();
  for (XClientMessageEvent reply : pings_) {
    reply.window = c.root;
    XEvent event{};
    event.xclient = reply;
    XSendEvent(c.display, c.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
  }
  pings_.clear();
}

bool EventLoop::EventsWaiting() { return XPending(Server().display) > 0; }

void EventLoop::Wait(int timeoutMs, int signalFd) {
  pollfd fds[2] = {{ConnectionNumber(Server().display), POLLIN, 0}, {signalFd, POLLIN, 0}};
  poll(fds, signalFd >= 0 ? 2 : 1, timeoutMs);
}

bool EventLoop::CloseQueued(TForm& main) { return X11CloseQueued(main); }

void EventLoop::RunModal(MessageBoxWindow& box, TForm* main) {
  MessageBoxWindow* outer = modal_;
  modal_ = &box;
  loop_.RunModal(main, [&box] { return box.Dismissed(); });
  modal_ = outer;
}

bool X11CloseRequestQueued(TForm* main) { return EventLoop::Get().CloseRequestQueued(main); }

}  // namespace platform
