// backend.h's window-system half, forwarded to the table chosen once
// (window_system.h). The POSIX services (signals, clock, locale, program
// name) are the same under every window system and live in platform/posix/.
#include "platform/window_system.h"

#include <vector>

namespace platform {
namespace {

// Forwards each backend call to one table of entry points, which the first such call picks by
// running the probes registered with the offers. The pick sits in a function-local static, so
// offers and the saver's target count only if they come before that call. A separate one-shot flag
// carries a request for the saver's own window to whoever takes it.
struct Offer {
  const WindowSystem* system;
  bool (*reachable)();
};

// Built on first use, because offers come from static initialisers of other object files, which
// may run before this file's globals exist.
std::vector<Offer>& Offers() {
  static std::vector<Offer> offers;
  return offers;
}

SaverTarget::Kind& SaverKind() {
  static SaverTarget::Kind kind = SaverTarget::kOwnWindow;
  return kind;
}
// Starts false although SaverKind() starts at kOwnWindow, so a program that notes no target has
// nothing to take.
bool g_ownSaverPending = false;

const WindowSystem& Choose() {
  const SaverTarget::Kind saver = SaverKind();
  // Tested before any probe runs; kOwnWindow and kFullScreen go on to the offers.
  if (saver == SaverTarget::kWindow || saver == SaverTarget::kRoot) return X11WindowSystem();
  for (const Offer& offer : Offers()) {
    if (offer.reachable()) return *offer.system;
  }
  return X11WindowSystem();
}

}  // namespace

// Keeps only the address of `system`, which must outlive the choice.
bool OfferWindowSystem(const WindowSystem& system, bool (*reachable)()) {
  Offers().push_back({&system, reachable});
  return true;
}

const WindowSystem& ChosenWindowSystem() {
  // A probe must not call back in here, as it runs during this initialisation.
  static const WindowSystem& chosen = Choose();
  return chosen;
}

void NoteSaverTarget(const SaverTarget& target) {
  SaverKind() = target.kind;
  g_ownSaverPending = target.kind == SaverTarget::kOwnWindow;
}

bool TakeOwnSaverWindow() {
  const bool pending = g_ownSaverPending;
  g_ownSaverPending = false;
  return pending;
}

std::vector<SaverViewport> SaverViewports(int width, int height) {
  return ChosenWindowSystem().saverViewports(width, height);
}

void ConnectBackend() { ChosenWindowSystem().connect(); }

// Makes the choice itself, probes included, if nothing called in earlier.
void DisconnectBackend() { ChosenWindowSystem().disconnect(); }

std::unique_ptr<WindowPeer> CreateWindowPeer(TForm& form) {
  return ChosenWindowSystem().createWindowPeer(form);
}

void RunMessageLoop(TForm& main) { ChosenWindowSystem().runMessageLoop(main); }

void ProcessPendingMessages() { ChosenWindowSystem().processPendingMessages(); }

void RunMessageBox(TForm* owner, const std::string& title, const std::string& text) {
  ChosenWindowSystem().runMessageBox(owner, title, text);
}

void TimerChanged(TTimer& timer) { ChosenWindowSystem().timerChanged(timer); }

void TimerGone(TTimer& timer) { ChosenWindowSystem().timerGone(timer); }

bool CloseRequestQueued(TForm* main) { return ChosenWindowSystem().closeRequestQueued(main); }

void GlReleaseCurrent() { ChosenWindowSystem().glReleaseCurrent(); }

void GlDeleteContext(void* context) { ChosenWindowSystem().glDeleteContext(context); }

PROC GlProcAddress(const char* name) { return ChosenWindowSystem().glProcAddress(name); }

}  // namespace platform
