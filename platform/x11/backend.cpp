// The X11 backend's table (backend.h): the display, the event loop and the
// message box behind the portable forms.
#include <X11/Xlib.h>

#include "platform/backend.h"
#include "platform/posix/heap.h"
#include "platform/posix/signals.h"
#include "platform/posix/standard_fds.h"
#include "platform/posix/stop_deadline.h"
#include "platform/x11/connection.h"
#include "platform/x11/event_loop.h"
#include "platform/x11/glx.h"
#include "platform/x11/message_box.h"
#include "platform/x11/x11_window.h"

namespace platform {
namespace {

void Connect() {
  // Done before main already; called here too so that every program with a
  // window links it in.
  EnsureStandardFds();
  KeepFreedHeap();
  Server();
  CatchTerminationSignals();
}

void Disconnect() {
  DisconnectServer();
  // The clean-up after a close is over.
  DisarmStopDeadline();
}

void RunBox(TForm* owner, const std::string& title, const std::string& text) {
  Connection& c = Server();
  X11Window* ownerWindow = owner != nullptr && owner->Peer() != nullptr
                               ? X11Window::FromHandle(owner->Handle())
                               : nullptr;
  const Window ownerId = ownerWindow != nullptr ? ownerWindow->xid() : c.root;
  MessageBoxWindow box(c.display, c.screen, ownerId, title, text);
  EventLoop::Get().RunModal(box, owner);
  // The focus goes back to the owner while the box, which holds it, still
  // exists. Some window managers let a program move the focus only between
  // its own windows and from the focused one: once the box is gone, the
  // focus it held falls to nothing there (sway's XWayland), or the keys go
  // nowhere until the window manager has picked the next window itself
  // (weston's XWayland).
  if (ownerWindow != nullptr && ownerWindow->Showing()) {
    TrapXErrors([&] { XSetInputFocus(c.display, ownerId, RevertToParent, CurrentTime); });
  }
}

Backend Table() {
  Backend b;
  b.name = "X11";
  b.connect = Connect;
  b.disconnect = Disconnect;
  b.createWindowPeer = [](TForm& form) -> std::unique_ptr<WindowPeer> {
    return CreateX11Window(form);
  };
  b.runMessageLoop = [](TForm& main) { EventLoop::Get().Run(main); };
  b.processPendingMessages = [] { EventLoop::Get().ProcessMessages(); };
  b.runMessageBox = RunBox;
  b.timerChanged = [](TTimer& timer) { EventLoop::Get().timers().Restart(&timer); };
  b.timerGone = [](TTimer& timer) { EventLoop::Get().timers().Remove(&timer); };
  b.closeRequestQueued = X11CloseRequestQueued;
  b.glReleaseCurrent = X11GlReleaseCurrent;
  b.glDeleteContext = X11GlDeleteContext;
  b.glProcAddress = X11GlProcAddress;
  b.useSaverWindow = X11UseSaverWindow;
  b.raiseStopSignal = EndByStopSignal;
  return b;
}

}  // namespace

const Backend& X11Backend() {
  static const Backend table = Table();
  return table;
}

}  // namespace platform
