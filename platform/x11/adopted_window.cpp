// The embedded saver's window (saver_window.h): a form's X11Window on a
// window a screen-saver host made, on the root window, or on one of its own.
//
// A host's window was made by another client, on a visual of its choosing,
// so the pixel format is the one of that visual and nothing of the window is
// changed. This client follows the window's structure (size, destruction)
// and exposure, which any number of clients may select; button presses only
// one client may select, and the hosts do, so the saver never asks for input.
#include <GL/glx.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

#include "platform/posix/signals.h"
#include "platform/posix/stop_deadline.h"
#include "platform/report.h"
#include "platform/saver_window.h"
#include "platform/window_system.h"
#include "platform/x11/connection.h"
#include "platform/x11/event_loop.h"
#include "platform/x11/glx.h"
#include "platform/x11/x11_window.h"

namespace platform {
namespace {

// GLX's error codes for a drawable or window that is not there, counted from
// the extension's error base (the protocol's numbers).
constexpr int kGlxBadDrawable = 2;
constexpr int kGlxBadWindow = 12;

bool g_saverPending = false;
SaverTarget g_target;

// The saver's window while it is open, for the error handler.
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

}  // namespace

std::string X11Window::IdText(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

void X11Window::FailGl(const std::string& why) const {
  if (saver_) Fatal(why);
}

void UseSaverWindow(const SaverTarget& target) {
  // The stop's deadline first, so that no signal comes without it.
  EndLikeASaver();
  NoteSaverTarget(target);
  g_target = target;
  g_saverPending = true;
}

void RaiseStopSignal() {
  if (TerminationSignalCaught() == 0) return;
  std::fflush(nullptr);
  EndByStopSignal();
}

std::vector<SaverViewport> X11SaverViewports(int width, int height) {
  return {SaverViewport{0, 0, width, height}};
}

bool X11Window::TakeSaverTarget(SaverTarget& target) {
  if (!g_saverPending) return false;
  g_saverPending = false;
  target = g_target;
  return true;
}

void X11Window::BeginSaver(const SaverTarget& target) {
  Connection& c = Server();
  saver_ = true;
  int eventBase = 0;
  if (!glXQueryExtension(c.display, &g_glxErrorBase, &eventBase)) {
    Fatal("the X server does not offer OpenGL (no GLX extension)");
  }
  g_saverWindow = this;
  g_previousErrorHandler = XSetErrorHandler(OnSaverXError);
  switch (target.kind) {
    case SaverTarget::kWindow:
      Adopt(static_cast<Window>(target.window));
      break;
    case SaverTarget::kRoot:
      Adopt(c.root);
      break;
    case SaverTarget::kOwnWindow:
    case SaverTarget::kFullScreen:
      className_ = "vellumrig-saver";
      CreateXWindow(DefaultVisual(c.display, c.screen), DefaultDepth(c.display, c.screen));
      break;
  }
  XFlush(c.display);
}

void X11Window::Adopt(Window w) {
  ::Display* d = Server().display;
  adopted_ = true;
  window_ = w;
  XWindowAttributes attrs{};
  Status got = 0;
  // Following the window before reading its size: a change in between then
  // still arrives as an event.
  const int error = TrapXErrors([&] {
    XSelectInput(d, w, StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    got = XGetWindowAttributes(d, w, &attrs);
  });
  if (error != 0 || got == 0) {
    // A pixmap is a drawable too, but no window: say so. Any other id (one
    // that names nothing, or a font, a cursor...) is no drawable at all.
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    Status drawable = 0;
    const int geometryError = TrapXErrors(
        [&] { drawable = XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth); });
    if (geometryError == 0 && drawable != 0) Fatal(IdText(w) + " is not a window");
    Fatal("there is no window " + IdText(w));
  }
  gone_ = false;  // its errors were the trap's to report
  // The attributes' reply shows the window there; the root is never
  // destroyed.
  if (w != Server().root) destroyWatch_.Start(DisplayString(d), static_cast<std::uint32_t>(w));
  configuredWidth_ = attrs.width;
  configuredHeight_ = attrs.height;
  visualId_ = XVisualIDFromVisual(attrs.visual);
  visualConfig_ = ConfigForVisual(visualId_);
  if (visualConfig_ == nullptr) {
    Fatal("window " + IdText(w) + " has a visual (" + IdText(visualId_) +
          ") that OpenGL cannot draw into");
  }
  // GL never draws into a window another client sizes (gl_drawable.h).
  gl_.Attach(d, w, attrs.width, attrs.height,
             w == Server().root ? GlDrawable::Child::kNever : GlDrawable::Child::kAlways);
}

void X11Window::NoteErrorAbout(unsigned long resource) {
  if (window_ != None && (resource == window_ || gl_.IsChild(resource))) gone_ = true;
}

bool X11Window::SaverStopping() const {
  return saver_ && (TerminationSignalCaught() != 0 || gone_);
}

void X11Window::CloseIfGone() {
  if (!gone_ || form().Closing()) return;
  // As a termination signal does: the clean-up's time starts now.
  ArmStopDeadline(0);
  DeliverClose();
}

// The root window cannot have a child drawn into in its place (that would be
// a new window on the desktop): one larger than GL draws is refused.
void X11Window::RefuseUnlessDrawable() const {
  if (!adopted_ || gl_.maxWidth() == 0 || gl_.Fits()) return;
  Fatal("the root window is " + std::to_string(configuredWidth_) + " x " +
        std::to_string(configuredHeight_) + " pixels, larger than OpenGL draws here (at most " +
        std::to_string(gl_.maxWidth()) + " x " + std::to_string(gl_.maxHeight()) + ")");
}

void X11Window::ShowAdopted() {
  shown_ = true;
  NoteShown(EventLoop::Now());
  // Drawn into whether or not its owner shows it.
  mapped_ = true;
  OwePaint();
  // GL's child got its size after the context was made current on it.
  sizeChanged_ = true;
  DeliverResize(configuredWidth_, configuredHeight_);
}

void X11Window::HandleAdoptedEvent(const XEvent& event) {
  if (gl_.IsChild(event.xany.window)) {
    if (event.type == Expose) OwePaint();
    if (event.type == VisibilityNotify) FollowVisibility(&event);
    return;
  }
  switch (event.type) {
    case ConfigureNotify:
      if (event.xconfigure.width != configuredWidth_ ||
          event.xconfigure.height != configuredHeight_) {
        configuredWidth_ = event.xconfigure.width;
        configuredHeight_ = event.xconfigure.height;
        // GL's child follows at once; the driver learns its new size before
        // the next frame rather than after it.
        sizeChanged_ = true;
        DeliverResize(configuredWidth_, configuredHeight_);
        OwePaint();
      }
      break;
    case Expose:
      if (event.xexpose.count == 0) gl_.PaintMargins();
      OwePaint();
      break;
    case VisibilityNotify:
      FollowVisibility(&event);
      break;
    case MapNotify:
      ownerUnmapped_ = false;
      FollowVisibility(nullptr);
      OwePaint();
      break;
    case UnmapNotify:
      // Hidden by its owner: nothing is drawn until it shows the window again.
      ownerUnmapped_ = true;
      FollowVisibility(nullptr);
      break;
    case DestroyNotify:
      gone_ = true;
      CloseIfGone();
      break;
    default:
      break;
  }
}

void X11Window::EndSaver() {
  if (g_saverWindow == this) g_saverWindow = nullptr;
}

void X11Window::ReleaseAdopted() {
  destroyWatch_.Stop();
  gl_.Detach();
  XFlush(Server().display);
  window_ = None;
  mapped_ = false;
  adopted_ = false;
  ownerUnmapped_ = false;
}

}  // namespace platform
