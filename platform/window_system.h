// One executable may carry more than one window-system backend (on Linux
// the X11 one always, the Wayland one in the program and the embedded
// saver): each supplies
// the window-system half of backend.h as a table of entry points, and the
// first call into backend.h chooses one table for the rest of the run.
//
// The choice: every backend offered besides X11 is asked, in the order
// offered, whether its window system is reachable; the first that answers
// yes is used, X11 otherwise. Programs that link only X11 (the render
// tool, the tests) never ask anything, and neither does the embedded saver
// given an X window (a host's, or the root): those are X11's whatever else
// is offered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/saver_window.h"

namespace platform {

struct WindowSystem {
  const char* name;
  void (*connect)();
  void (*disconnect)();
  std::unique_ptr<WindowPeer> (*createWindowPeer)(TForm& form);
  void (*runMessageLoop)(TForm& main);
  void (*processPendingMessages)();
  void (*runMessageBox)(TForm* owner, const std::string& title, const std::string& text);
  void (*timerChanged)(TTimer& timer);
  void (*timerGone)(TTimer& timer);
  bool (*closeRequestQueued)(TForm* main);
  void (*glReleaseCurrent)();
  void (*glDeleteContext)(void* context);
  PROC (*glProcAddress)(const char* name);
  // saver_window.h's SaverViewports for the saver's window of that client
  // size.
  std::vector<SaverViewport> (*saverViewports)(int width, int height);
};

// The X11 backend's table (platform/x11/backend.cpp).
const WindowSystem& X11WindowSystem();

// Offers `system`, used when `reachable()` answers true at the choice. Made
// from a static initialiser of the backend's own object file, so that only
// the executables that link that file offer it. Returns true.
bool OfferWindowSystem(const WindowSystem& system, bool (*reachable)());

// The table chosen on the first call.
const WindowSystem& ChosenWindowSystem();

// The embedded saver's target, from UseSaverWindow (before the choice): a
// host's window or the root keeps the choice on X11.
void NoteSaverTarget(const SaverTarget& target);
// True once for the saver's window on a window of its own, for the backend
// chosen to make: its first window after NoteSaverTarget(kOwnWindow).
bool TakeOwnSaverWindow();

}  // namespace platform
