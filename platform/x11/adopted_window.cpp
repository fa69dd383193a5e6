#include "platform/x11/adopted_window.h"

#include <X11/Xutil.h>

#include "platform/report.h"
#include "platform/x11/connection.h"
#include "platform/x11/glx.h"

namespace platform {

AdoptedWindow::AdoptedWindow(TForm& form, Window window) : X11Window(form, Role::kSaver) {
  ::Display* d = Server().display;
  window_ = window;
  XWindowAttributes attrs{};
  Status got = 0;
  // Following the window before reading its size: a change in between then
  // still arrives as an event.
  const int error = TrapXErrors([&] {
    XSelectInput(d, window, StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    got = XGetWindowAttributes(d, window, &attrs);
  });
  if (error != 0 || got == 0) {
    // A pixmap is a drawable too, but no window: say so. Any other id (one
    // that names nothing, or a font, a cursor...) is no drawable at all.
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    Status drawable = 0;
    const int geometryError = TrapXErrors([&] {
      drawable = XGetGeometry(d, window, &root, &x, &y, &width, &height, &border, &depth);
    });
    if (geometryError == 0 && drawable != 0) Fatal(IdText(window) + " is not a window");
    Fatal("there is no window " + IdText(window));
  }
  gone_ = false;  // its errors were the trap's to report
  const bool root = window == Server().root;
  // The attributes' reply shows the window there; the root is never
  // destroyed.
  if (!root) destroyWatch_.Start(DisplayString(d), static_cast<std::uint32_t>(window));
  configuredWidth_ = attrs.width;
  configuredHeight_ = attrs.height;
  const VisualID visual = XVisualIDFromVisual(attrs.visual);
  visualConfig_ = ConfigForVisual(visual);
  if (visualConfig_ == nullptr) {
    Fatal("window " + IdText(window) + " has a visual (" + IdText(visual) +
          ") that OpenGL cannot draw into");
  }
  // GL never draws into a window another client sizes (gl_drawable.h).
  gl_.Attach(d, window, attrs.width, attrs.height,
             root ? GlDrawable::Child::kNever : GlDrawable::Child::kAlways);
}

AdoptedWindow::~AdoptedWindow() {
  destroyWatch_.Stop();
  gl_.Detach();
  XFlush(Server().display);
  window_ = None;
  mapped_ = false;
}

int AdoptedWindow::ChooseFormat(const PIXELFORMATDESCRIPTOR&, std::string&) {
  return FormatIndex(visualConfig_);
}

bool AdoptedWindow::TakeFormat(int format, GLXFBConfig) {
  return format == FormatIndex(visualConfig_);
}

void AdoptedWindow::Show() {
  if (shown_) return;
  BeginShow();
  mapped_ = true;
  OwePaint();
  DeliverResize(configuredWidth_, configuredHeight_);
}

void AdoptedWindow::HandleWindowEvent(const XEvent& event) {
  switch (event.type) {
    case ConfigureNotify:
      // GL's child follows at once; the driver learns its new size before
      // the next frame rather than after it.
      if (NoteConfigured(event.xconfigure)) {
        DeliverResize(configuredWidth_, configuredHeight_);
        OwePaint();
      }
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
    default:
      break;
  }
}

}  // namespace platform
