#include "platform/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/forms.h"
#include "platform/posix/stop_deadline.h"
#include "platform/x11/connection.h"
#include "platform/x11/event_loop.h"
#include "platform/x11/statusbar_view.h"

namespace platform {
namespace {

// Layout of the _MOTIF_WM_HINTS property, which window managers read for
// decorations.
struct MotifHints {
  unsigned long flags;
  unsigned long functions;
  unsigned long decorations;
  long inputMode;
  unsigned long status;
};
constexpr unsigned long kMotifHintsDecorations = 1ul << 1;
// The property's length: MotifHints' fields.
constexpr int kMotifHintsFields = 5;
static_assert(sizeof(MotifHints) == kMotifHintsFields * sizeof(long), "32-bit items as longs");

unsigned long PixelFor(Visual* visual, std::uint32_t rgb) {
  auto channel = [](unsigned long mask, std::uint32_t value8) {
    if (mask == 0) return 0ul;
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0) ++shift;
    const unsigned long max = mask >> shift;
    return ((value8 * max + 127) / 255) << shift;
  };
  return channel(visual->red_mask, (rgb >> 16) & 0xFF) |
         channel(visual->green_mask, (rgb >> 8) & 0xFF) | channel(visual->blue_mask, rgb & 0xFF);
}

}  // namespace

X11Window::X11Window(TForm& form) : FormWindow(form) {
  SaverTarget target;
  if (TakeSaverTarget(target)) {
    BeginSaver(target);
    return;
  }
  Connection& c = Server();
  CreateXWindow(DefaultVisual(c.display, c.screen), DefaultDepth(c.display, c.screen));
}

X11Window::~X11Window() {
  if (adopted_) {
    ReleaseAdopted();
  } else {
    DestroyXWindow();
  }
  if (saver_) EndSaver();
}

void X11Window::CreateXWindow(Visual* visual, int depth) {
  Connection& c = Server();
  ::Display* d = c.display;
  TForm& f = form();
  colormap_ = XCreateColormap(d, c.root, visual, AllocNone);
  XSetWindowAttributes attrs{};
  attrs.colormap = colormap_;
  attrs.background_pixel = PixelFor(visual, f.Color());
  attrs.border_pixel = 0;
  attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask |
                     VisibilityChangeMask;
  window_ = XCreateWindow(d, c.root, f.Left(), f.Top(), static_cast<unsigned>(f.ClientWidth()),
                          static_cast<unsigned>(f.ClientHeight()), 0, depth, InputOutput, visual,
                          CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attrs);
  visualId_ = XVisualIDFromVisual(visual);
  configuredWidth_ = f.ClientWidth();
  configuredHeight_ = f.ClientHeight();
  gl_.Attach(d, window_, f.ClientWidth(), f.ClientHeight());
  ApplyProperties();
  if (TStatusBar* bar = f.FindStatusBar()) {
    statusBar_ =
        std::make_unique<StatusBarView>(d, c.screen, window_, f.ClientWidth(), f.ClientHeight());
    bar->SetPeer(this);
  }
  WatchOwnWindow();
}

void X11Window::WatchOwnWindow() {
  if (!StopDeadlineUsed() || Application->MainForm() != &form()) return;
  ::Display* d = Server().display;
  // The server has made the window before another connection names it.
  XSync(d, False);
  destroyWatch_.Start(DisplayString(d), static_cast<std::uint32_t>(window_));
}

void X11Window::DestroyXWindow() {
  if (window_ == None) return;
  Connection& c = Server();
  // Its destruction here is this client's own.
  destroyWatch_.Pause();
  statusBar_.reset();
  gl_.Detach();
  // Another client may have destroyed it already; then it is gone for good,
  // and a window made in its place (Recreate) does not bring it back.
  if (!gone_ && TrapXErrors([&] { XDestroyWindow(c.display, window_); }) != 0) gone_ = true;
  if (colormap_ != None) XFreeColormap(c.display, colormap_);
  if (blankCursor_ != None) XFreeCursor(c.display, blankCursor_);
  XFlush(c.display);
  window_ = None;
  colormap_ = None;
  blankCursor_ = None;
  mapped_ = false;
}

bool X11Window::Recreate(Visual* visual, int depth) {
  if (shown_) return false;
  DestroyXWindow();
  CreateXWindow(visual, depth);
  return true;
}

void X11Window::ApplyProperties() {
  Connection& c = Server();
  ::Display* d = c.display;
  const TForm& f = form();
  CaptionChanged();

  SetWindowClass(window_, className_);
  // _NET_WM_PING lets the window manager tell a hung window from a busy one.
  Atom protocols[] = {c.wmDeleteWindow, c.netWmPing};
  XSetWMProtocols(d, window_, protocols, 2);

  XSizeHints* size = XAllocSizeHints();
  size->flags = PPosition | PSize;
  size->x = f.Left();
  size->y = f.Top();
  size->width = f.ClientWidth();
  size->height = f.ClientHeight();
  XSetWMNormalHints(d, window_, size);
  XFree(size);

  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XSetWMHints(d, window_, wm);
  XFree(wm);

  if (f.BorderStyle() == bsNone) {
    MotifHints hints{kMotifHintsDecorations, 0, 0, 0, 0};
    XChangeProperty(d, window_, c.motifWmHints, c.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hints), kMotifHintsFields);
  }
  if (f.Cursor() == crNone) {
    char empty[1] = {0};
    Pixmap bitmap = XCreateBitmapFromData(d, window_, empty, 1, 1);
    XColor black{};
    blankCursor_ = XCreatePixmapCursor(d, bitmap, bitmap, &black, &black, 0, 0);
    XFreePixmap(d, bitmap);
    XDefineCursor(d, window_, blankCursor_);
  }
}

void X11Window::CaptionChanged() {
  // A window another client made keeps its title.
  if (window_ == None || adopted_) return;
  SetWindowTitle(window_, form().Caption());
}

void X11Window::BoundsChanged() {
  // A window another client made keeps its place and size.
  if (adopted_) return;
  const TForm& f = form();
  XMoveResizeWindow(Server().display, window_, f.Left(), f.Top(),
                    static_cast<unsigned>(f.ClientWidth()),
                    static_cast<unsigned>(f.ClientHeight()));
}

void X11Window::Show() {
  if (shown_) return;
  if (adopted_) {
    ShowAdopted();
    return;
  }
  Connection& c = Server();
  shown_ = true;
  NoteShown(EventLoop::Now());
  // Whatever size the window is given, GL reads it before the first frame.
  sizeChanged_ = true;
  int width = form().ClientWidth();
  int height = form().ClientHeight();
  if (CoversScreen()) {
    const Rect area = cover_.Begin(window_);
    width = area.width;
    height = area.height;
  } else if (form().WindowState() == wsMaximized) {
    Maximize(window_, width, height);
  } else {
    XDeleteProperty(c.display, window_, c.netWmState);
  }
  // The resize that showing raises reaches the form before any paint.
  DeliverResize(width, height);
  XMapRaised(c.display, window_);
  XFlush(c.display);
}

bool X11Window::CoversScreen() const {
  return form().WindowState() == wsMaximized && form().BorderStyle() == bsNone;
}

void X11Window::ScreenChanged() {
  if (adopted_ || !shown_ || !CoversScreen()) return;
  cover_.ScreenChanged(window_, mapped_, form().ClientWidth(), form().ClientHeight());
}

void X11Window::ClientSizeChanged(int width, int height) {
  gl_.Resize(width, height);
  // GL may draw into the child now, or into the window.
  FollowVisibility(nullptr);
  RefuseUnlessDrawable();
  if (statusBar_ != nullptr) statusBar_->ParentResized(width, height);
}

void X11Window::FollowVisibility(const XEvent* event) {
  if (event != nullptr) gl_.NoteVisibility(event->xvisibility.window, event->xvisibility.state);
  NoteSeen(gl_.Seen() && !ownerUnmapped_);
}

void X11Window::Paint() {
  if (sizeChanged_) {
    sizeChanged_ = false;
    RereadDrawableSize();
  }
  DeliverPaint();
}

bool X11Window::Owns(Window w) const {
  return w == window_ || gl_.IsChild(w) || (statusBar_ != nullptr && w == statusBar_->window());
}

void X11Window::StatusBarChanged(const StatusBarLayout& layout) {
  if (statusBar_ != nullptr) statusBar_->SetLayout(layout);
}

void X11Window::HandleEvent(const XEvent& event) {
  if (adopted_) {
    HandleAdoptedEvent(event);
    return;
  }
  Connection& c = Server();
  if (statusBar_ != nullptr && event.xany.window == statusBar_->window()) {
    HandleStatusBarEvent(event);
    return;
  }
  if (gl_.IsChild(event.xany.window)) {
    // GL's own window takes no input; only its exposures and visibility
    // come here.
    if (event.type == Expose) OwePaint();
    if (event.type == VisibilityNotify) FollowVisibility(&event);
    return;
  }
  if (HandleInput(event)) return;
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) gl_.PaintMargins();
      OwePaint();
      break;
    case VisibilityNotify:
      FollowVisibility(&event);
      break;
    case ConfigureNotify:
      if (event.xconfigure.width != configuredWidth_ ||
          event.xconfigure.height != configuredHeight_) {
        configuredWidth_ = event.xconfigure.width;
        configuredHeight_ = event.xconfigure.height;
        sizeChanged_ = true;
      }
      if (event.xconfigure.width != form().ClientWidth() ||
          event.xconfigure.height != form().ClientHeight()) {
        DeliverResize(event.xconfigure.width, event.xconfigure.height);
      }
      break;
    case MapNotify:
      mapped_ = true;
      OwePaint();
      cover_.Mapped(window_, form().ClientWidth(), form().ClientHeight());
      break;
    case UnmapNotify:
      mapped_ = false;
      break;
    case DestroyNotify:
      // Destroyed by another client (this one destroys its windows only as
      // it forgets them): the form has nothing left to show, and closes.
      if (event.xdestroywindow.window == window_) {
        gone_ = true;
        CloseIfGone();
      }
      break;
    case ClientMessage:
      if (event.xclient.message_type == c.wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == c.wmDeleteWindow) {
        DeliverClose();
      }
      break;
    default:
      break;
  }
}

}  // namespace platform
