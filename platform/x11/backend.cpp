// The X11 backend's side of backend.h: Xlib's display, the event loop and
// the message box behind the portable forms.
#include <X11/Xlib.h>
#include <malloc.h>

#include <cerrno>

#include "platform/backend.h"
#include "platform/posix/standard_fds.h"
#include "platform/x11/connection.h"
#include "platform/x11/message_box.h"
#include "platform/x11/native_window.h"
#include "platform/x11/stop_deadline.h"

namespace platform {
namespace {

// Freed heap memory the process keeps rather than returning it to the
// kernel, bytes.
constexpr int kKeptFreeBytes = 64 << 20;

}  // namespace

void ConnectBackend() {
  // Done before main already; called here too so that every program with a
  // window links it in.
  EnsureStandardFds();
  // A software OpenGL driver allocates and frees megabytes of vertex and
  // scene memory every frame. By default the C library hands freed memory
  // at the top of the heap back to the kernel at once, and every frame then
  // pays for a thousand page faults getting it back, zeroed; the peak stays
  // the same either way, so the freed memory is kept for reuse instead.
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
  X();
  EventLoop::Get().InstallSignalHandlers();
}

void DisconnectBackend() {
  XDisconnect();
  // The clean-up after a close is over.
  DisarmStopDeadline();
}

std::unique_ptr<WindowPeer> CreateWindowPeer(TForm& form) {
  return std::make_unique<NativeWindow>(form);
}

void RunMessageLoop(TForm& main) { EventLoop::Get().Run(main); }

void ProcessPendingMessages() { EventLoop::Get().ProcessMessages(); }

void RunMessageBox(TForm* owner, const std::string& title, const std::string& text) {
  Connection& c = X();
  // Every window peer of this backend is a NativeWindow.
  auto* ownerWindow = owner != nullptr ? static_cast<NativeWindow*>(owner->Peer()) : nullptr;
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

void TimerChanged(TTimer& timer) { EventLoop::Get().RestartTimer(&timer); }

void TimerGone(TTimer& timer) { EventLoop::Get().RemoveTimer(&timer); }

std::string ProgramName() { return program_invocation_short_name; }

}  // namespace platform

bool QuitPending() { return platform::EventLoop::Get().QuitPending(); }
