// The embedded saver on X11 (saver_window.h, the saver slots of the X11
// table): which window its main form gets (CreateX11Window), the X error
// handler that tells the saver's window gone, and the ending that hosts
// expect. Its viewport is the whole window, the portable default.
#include "platform/saver_window.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <optional>

#include "platform/posix/signals.h"
#include "platform/posix/stop_deadline.h"
#include "platform/report.h"
#include "platform/x11/adopted_window.h"
#include "platform/x11/connection.h"
#include "platform/x11/own_window.h"

namespace platform {
namespace {

// GLX's error codes for a drawable or window that is not there, counted from
// the extension's error base (the protocol's numbers).
constexpr int kGlxBadDrawable = 2;
constexpr int kGlxBadWindow = 12;

// What X11UseSaverWindow named, until the main form's window is made on it.
std::optional<SaverTarget> g_pendingTarget;

// The saver's window while it is open, for the error handler, which Xlib
// calls with nothing of the program's own.
X11Window* g_saverWindow = nullptr;
int g_glxErrorBase = 0;
XErrorHandler g_previousErrorHandler = nullptr;

// A request on the saver's window failing because the window no longer
// exists is how a host's destroying it may first show (before the
// DestroyNotify, or instead of it when the window went before the saver
// followed it).
int OnSaverXError(::Display* display, XErrorEvent* event) {
  const int code = event->error_code;
  const bool aboutWindow = code == BadWindow || code == BadDrawable ||
                           (g_glxErrorBase != 0 && (code == g_glxErrorBase + kGlxBadDrawable ||
                                                    code == g_glxErrorBase + kGlxBadWindow));
  if (aboutWindow && g_saverWindow != nullptr) g_saverWindow->NoteErrorAbout(event->resourceid);
  return g_previousErrorHandler != nullptr ? g_previousErrorHandler(display, event) : 0;
}

std::unique_ptr<X11Window> CreateSaverWindow(TForm& form, const SaverTarget& target) {
  switch (target.kind) {
    case SaverTarget::kWindow:
      return std::make_unique<AdoptedWindow>(form, static_cast<Window>(target.window));
    case SaverTarget::kRoot:
      return std::make_unique<AdoptedWindow>(form, Server().root);
    case SaverTarget::kOwnWindow:
    case SaverTarget::kFullScreen:
      break;
  }
  return std::make_unique<OwnWindow>(form, X11Window::Role::kSaver);
}

}  // namespace

void X11UseSaverWindow(const SaverTarget& target) {
  // The stop's deadline first, so that no signal comes without it.
  EndLikeASaver();
  g_pendingTarget = target;
}

std::unique_ptr<X11Window> CreateX11Window(TForm& form) {
  if (!g_pendingTarget) return std::make_unique<OwnWindow>(form);
  const SaverTarget target = *g_pendingTarget;
  g_pendingTarget.reset();
  std::unique_ptr<X11Window> window = CreateSaverWindow(form, target);
  XFlush(Server().display);
  return window;
}

void X11Window::BeginSaver() {
  Connection& c = Server();
  int eventBase = 0;
  if (!glXQueryExtension(c.display, &g_glxErrorBase, &eventBase)) {
    Fatal("the X server does not offer OpenGL (no GLX extension)");
  }
  g_saverWindow = this;
  g_previousErrorHandler = XSetErrorHandler(OnSaverXError);
}

void X11Window::EndSaver() {
  if (g_saverWindow == this) g_saverWindow = nullptr;
}

}  // namespace platform
