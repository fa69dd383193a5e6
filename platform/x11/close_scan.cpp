// Looking at the X queue for a request that closes the main form, without
// taking anything off it (QuitPending, forms.h).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>

#include "platform/backend.h"
#include "platform/window.h"
#include "platform/x11/connection.h"
#include "platform/x11/event_loop.h"
#include "platform/x11/x11_window.h"
#include "platform/xkb/virtual_keys.h"

namespace platform {
namespace {

// What the X queue holds that would close the main window.
struct CloseScan {
  Window window = None;
  Atom protocols = None;
  Atom deleteWindow = None;
  bool deleteRequested = false;
  // Key presses on the window, looked up once the scan is over; a few are
  // enough, as a closing key behind many other keys is found on a later look.
  std::array<XKeyEvent, 32> keys{};
  std::size_t keyCount = 0;
};

// Xlib calls this for each queued event with the queue held: it may only
// look at the event, and it never takes one.
Bool NoteCloseRequest(::Display*, XEvent* event, XPointer arg) {
  auto* scan = reinterpret_cast<CloseScan*>(arg);
  if (event->xany.window != scan->window) return False;
  if (event->type == ClientMessage && event->xclient.message_type == scan->protocols &&
      static_cast<Atom>(event->xclient.data.l[0]) == scan->deleteWindow) {
    scan->deleteRequested = true;
  } else if (event->type == DestroyNotify) {
    // Destroyed by another client: the form closes (X11Window::HandleEvent).
    scan->deleteRequested = true;
  } else if (event->type == KeyPress && scan->keyCount < scan->keys.size()) {
    scan->keys[scan->keyCount++] = event->xkey;
  }
  return False;
}

bool Scan(TForm& main, const X11Window& window) {
  Connection& c = Server();
  CloseScan scan;
  scan.window = window.xid();
  scan.protocols = c.wmProtocols;
  scan.deleteWindow = c.wmDeleteWindow;
  // With a predicate that never matches, XCheckIfEvent reads what the
  // server has sent without waiting, shows every queued event to the
  // predicate and returns with the queue as it was.
  XEvent unused;
  XCheckIfEvent(c.display, &unused, NoteCloseRequest, reinterpret_cast<XPointer>(&scan));
  if (scan.deleteRequested) return true;
  // Input to the main window is dropped while a modal box is open.
  if (FormWindow::ModalBoxOpen()) return false;
  for (std::size_t i = 0; i < scan.keyCount; ++i) {
    if (main.ClosesOnKey(VirtualKeyFromKeysym(XLookupKeysym(&scan.keys[i], 0)))) return true;
  }
  return false;
}

}  // namespace

bool X11CloseRequestQueued(TForm* main) {
  // No window, no connection to look at.
  WindowPeer* peer = main != nullptr ? main->Peer() : nullptr;
  X11Window* window = peer != nullptr ? X11Window::FromHandle(peer->Handle()) : nullptr;
  if (window == nullptr) return false;
  // The window gone (destroyed by another client) counts as a close.
  return window->Gone() || Scan(*main, *window);
}

}  // namespace platform
