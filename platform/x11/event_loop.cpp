#include "platform/x11/event_loop.h"

#include <poll.h>

#include <algorithm>

#include "platform/posix/clock.h"
#include "platform/posix/signals.h"
#include "platform/posix/stop_deadline.h"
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

EventLoop::EventLoop() : timers_(&EventLoop::Now) {}

void EventLoop::CloseRequestedBySignal() {
  if (TakeTerminationSignals() && Application->MainForm() != nullptr) {
    Application->MainForm()->Close();
  }
}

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

void EventLoop::AnswerPings() {
  const Connection& c = Server();
  for (XClientMessageEvent reply : pings_) {
    reply.window = c.root;
    XEvent event{};
    event.xclient = reply;
    XSendEvent(c.display, c.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
  }
  pings_.clear();
}

bool EventLoop::Step(bool wait) {
  ::Display* d = Server().display;
  TForm* main = Application->MainForm();
  auto closing = [main] { return main != nullptr && main->Closing(); };
  bool busy = false;
  // Only the events queued when the round starts: whatever arrives meanwhile
  // waits for the next round, so that a flood of input cannot hold off the
  // paint and the timers. Of consecutive pointer motions only the latest is
  // delivered; a drag adds up the same either way.
  // (A handler that runs a modal loop, the message box's, takes events from
  // the same queue, hence the check that one is still there.)
  for (int queued = XPending(d); queued > 0 && !closing() && XEventsQueued(d, QueuedAlready) > 0;
       --queued) {
    XEvent event;
    XNextEvent(d, &event);
    busy = true;
    if (event.type == MotionNotify && SupersededMotion(d, event.xmotion)) continue;
    Dispatch(event);
  }
  CloseRequestedBySignal();
  // A window another client made, gone (found by a failed request as well
  // as by its destruction), closes its form.
  ForEachWindow([](X11Window& w) { w.CloseIfGone(); });
  if (closing()) return true;
  for (FormWindow* fw : FormWindow::Windows()) {
    X11Window* w = X11Window::Of(fw);
    if (w->NeedsPaint()) {
      w->Paint();
      busy = true;
      break;
    }
  }
  // A timer never runs before a shown window's first paint.
  const int held = FormWindow::MillisecondsTimersHeld(Now());
  if (held == 0 && timers_.RunDue()) busy = true;
  if (!pings_.empty()) AnswerPings();
  // Something a paint or a timer did may have brought events in with a reply.
  if (busy || XPending(d) > 0) return true;
  if (!wait) return false;

  int timeout = timers_.MillisecondsToNext();
  // The map that brings the paint wakes the loop; otherwise the timers run
  // once the wait is over.
  if (held > 0 && timeout >= 0) timeout = std::max(timeout, held);
  const int signals = TerminationSignalFd();
  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {signals, POLLIN, 0}};
  poll(fds, signals >= 0 ? 2 : 1, timeout);
  return true;
}

void EventLoop::Run(TForm& main) {
  // The program's own loop: from a close on, its clean-up gets a bounded
  // time; the program's status stays 0 when that runs out.
  BoundStops();
  if (StopSignalPending()) ArmStopDeadline(0);
  while (!main.Closing()) Step(true);
  ArmStopDeadline(0);
}

void EventLoop::RunModal(MessageBoxWindow& box, TForm* main) {
  MessageBoxWindow* outer = modal_;
  modal_ = &box;
  const FormWindow::ModalBox open;
  while (!box.Dismissed() && !(main != nullptr && main->Closing())) Step(true);
  modal_ = outer;
}

void EventLoop::ProcessMessages() {
  while (Step(false)) {
    TForm* main = Application->MainForm();
    if (main != nullptr && main->Closing()) break;
  }
}

}  // namespace platform
