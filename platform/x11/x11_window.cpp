#include "platform/x11/x11_window.h"

#include <cstdio>

#include "platform/posix/signals.h"
#include "platform/posix/stop_deadline.h"
#include "platform/report.h"
#include "platform/x11/connection.h"
#include "platform/x11/event_loop.h"

namespace platform {

X11Window::X11Window(TForm& form, Role role) : FormWindow(form), role_(role) {
  if (Saver()) BeginSaver();
}

X11Window::~X11Window() {
  if (Saver()) EndSaver();
}

std::string X11Window::IdText(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

void X11Window::FailGl(const std::string& why) const {
  if (Saver()) Fatal(why);
}

void X11Window::BeginShow() {
  shown_ = true;
  NoteShown(EventLoop::Now());
  sizeChanged_ = true;
}

bool X11Window::NoteConfigured(const XConfigureEvent& event) {
  if (event.width == configuredWidth_ && event.height == configuredHeight_) return false;
  configuredWidth_ = event.width;
  configuredHeight_ = event.height;
  sizeChanged_ = true;
  return true;
}

void X11Window::ClientSizeChanged(int width, int height) {
  gl_.Resize(width, height);
  // GL may draw into the child now, or into the window.
  FollowVisibility(nullptr);
  RefuseUnlessDrawable();
}

// The root window cannot have a child drawn into in its place (that would be
// a new window on the desktop): one larger than GL draws is refused.
void X11Window::RefuseUnlessDrawable() const {
  if (gl_.maxWidth() == 0 || gl_.Fits()) return;
  Fatal("the root window is " + std::to_string(configuredWidth_) + " x " +
        std::to_string(configuredHeight_) + " pixels, larger than OpenGL draws here (at most " +
        std::to_string(gl_.maxWidth()) + " x " + std::to_string(gl_.maxHeight()) + ")");
}

void X11Window::FollowVisibility(const XEvent* event) {
  if (event != nullptr) gl_.NoteVisibility(event->xvisibility.window, event->xvisibility.state);
  NoteSeen(gl_.Seen() && !HiddenByOwner());
}

void X11Window::Paint() {
  if (sizeChanged_) {
    sizeChanged_ = false;
    RereadDrawableSize();
  }
  DeliverPaint();
}

bool X11Window::Owns(Window w) const { return w == window_ || gl_.IsChild(w); }

void X11Window::HandleEvent(const XEvent& event) {
  if (gl_.IsChild(event.xany.window)) {
    // GL's own window takes no input; only its exposures and visibility
    // come here.
    if (event.type == Expose) OwePaint();
    if (event.type == VisibilityNotify) FollowVisibility(&event);
    return;
  }
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) gl_.PaintMargins();
      OwePaint();
      break;
    case VisibilityNotify:
      FollowVisibility(&event);
      break;
    case DestroyNotify:
      // Destroyed by another client (this one destroys its windows only as
      // it forgets them): the form has nothing left to show, and closes.
      if (event.xdestroywindow.window == window_) {
        gone_ = true;
        CloseIfGone();
      }
      break;
    default:
      HandleWindowEvent(event);
      break;
  }
}

void X11Window::NoteErrorAbout(unsigned long resource) {
  if (window_ != None && (resource == window_ || gl_.IsChild(resource))) gone_ = true;
}

bool X11Window::GoneNow() {
  if (gone_ || window_ == None) return gone_;
  if (!WindowExists(window_)) gone_ = true;
  return gone_;
}

bool X11Window::SaverStopping() const {
  return Saver() && (TerminationSignalCaught() != 0 || gone_);
}

void X11Window::CloseIfGone() {
  if (!gone_ || form().Closing()) return;
  // As a termination signal does: the clean-up's time starts now.
  ArmStopDeadline(0);
  DeliverClose();
}

}  // namespace platform
