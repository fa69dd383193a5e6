/*
 * Makes an X window for a form, keeps the two in step and takes the window down again. The
 * constructor builds it on the default visual, and Recreate may replace it until the form is
 * shown. Show prepares the starting state and size and maps last. From then on HandleEvent drives
 * things: the status bar's events are split off first, input is tried next, and structure events
 * update mapped_, the form's size and the cover.
 */
#include "platform/x11/own_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/forms.h"
#include "platform/posix/stop_deadline.h"
#include "platform/x11/connection.h"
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
// Xlib reads format-32 property data as an array of C longs, even where a long has 64 bits, so the
// struct must be exactly five longs without padding.
static_assert(sizeof(MotifHints) == kMotifHintsFields * sizeof(long), "32-bit items as longs");

// Scales each 8-bit channel to the width of its mask, rounding to nearest. With a red mask of
// 0xF800 the shift is 11 and max is 31, so red 0x80 becomes (128 * 31 + 127) / 255 = 16 and lands
// as 0x8000. A zero mask returns early because the shift loop would find no bit to stop at.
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

OwnWindow::OwnWindow(TForm& form, Role role)
    : X11Window(form, role), className_(role == Role::kSaver ? "vellumrig-saver" : "vellumrig") {
  Connection& c = Server();
  CreateXWindow(DefaultVisual(c.display, c.screen), DefaultDepth(c.display, c.screen));
}

OwnWindow::~OwnWindow() { DestroyXWindow(); }

void OwnWindow::CreateXWindow(Visual* visual, int depth) {
  Connection& c = Server();
  ::Display* d = c.display;
  TForm& f = form();
  colormap_ = XCreateColormap(d, c.root, visual, AllocNone);
  XSetWindowAttributes attrs{};
  attrs.colormap = colormap_;
  attrs.background_pixel = PixelFor(visual, f.Color());
  // Recreate may bring a visual or depth unlike the root's. Inheriting the root's border or
  // colormap would then fail with BadMatch, hence the explicit border pixel and a colormap made
  // for this visual.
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
    // The view exists before SetPeer, so a layout the bar reports from then on has somewhere to
    // go; StatusBarChanged drops a layout while statusBar_ is null.
    statusBar_ =
        std::make_unique<StatusBarView>(d, c.screen, window_, f.ClientWidth(), f.ClientHeight());
    bar->SetPeer(this);
  }
  WatchOwnWindow();
}

void OwnWindow::WatchOwnWindow() {
  if (!StopDeadlineUsed() || Application->MainForm() != &form()) return;
  ::Display* d = Server().display;
  // The server has made the window before another connection names it.
  XSync(d, False);
  destroyWatch_.Start(DisplayString(d), static_cast<std::uint32_t>(window_));
}

void OwnWindow::DestroyXWindow() {
  if (window_ == None) return;
  Connection& c = Server();
  // Its destruction here is this client's own.
  destroyWatch_.Pause();
  // Destroying a window destroys its children too. The bar's destructor destroys its own child
  // window, so it has to run while the parent still stands.
  statusBar_.reset();
  gl_.Detach();
  // Another client may have destroyed it already; then it is gone for good,
  // and a window made in its place (Recreate) does not bring it back.
  if (!gone_ && TrapXErrors([&] { XDestroyWindow(c.display, window_); }) != 0) gone_ = true;
  if (colormap_ != None) XFreeColormap(c.display, colormap_);
  if (blankCursor_ != None) XFreeCursor(c.display, blankCursor_);
  XFlush(c.display);
  // With window_ at None a second call returns at once, and no freed id can be freed again.
  window_ = None;
  colormap_ = None;
  blankCursor_ = None;
  mapped_ = false;
}

// X fixes a window's visual at creation, so another visual takes a new window with a new id.
bool OwnWindow::Recreate(Visual* visual, int depth) {
  if (shown_) return false;
  DestroyXWindow();
  CreateXWindow(visual, depth);
  return true;
}

// These properties belong to the X window and not to the form, so CreateXWindow applies them to
// each window it makes, before anything maps it.
void OwnWindow::ApplyProperties() {
  Connection& c = Server();
  ::Display* d = c.display;
  const TForm& f = form();
  CaptionChanged();

  SetWindowClass(window_, className_);
  // _NET_WM_PING lets the window manager tell a hung window from a busy one.
  Atom protocols[] = {c.wmDeleteWindow, c.netWmPing};
  XSetWMProtocols(d, window_, protocols, 2);

  XSizeHints* size = XAllocSizeHints();
  // PPosition and PSize mark the geometry as the program's choice, which a window manager may
  // override, and not as the user's.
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
    // The flag marks decorations as the field to obey, and its 0 asks for no frame or title bar.
    MotifHints hints{kMotifHintsDecorations, 0, 0, 0, 0};
    XChangeProperty(d, window_, c.motifWmHints, c.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hints), kMotifHintsFields);
  }
  if (f.Cursor() == crNone) {
    char empty[1] = {0};
    // One bitmap serves as source and mask. Its single mask bit is 0, so no pixel is drawn and the
    // color is irrelevant. The pixmap can go once the cursor exists; the cursor itself stays until
    // DestroyXWindow.
    Pixmap bitmap = XCreateBitmapFromData(d, window_, empty, 1, 1);
    XColor black{};
    blankCursor_ = XCreatePixmapCursor(d, bitmap, bitmap, &black, &black, 0, 0);
    XFreePixmap(d, bitmap);
    XDefineCursor(d, window_, blankCursor_);
  }
}

void OwnWindow::CaptionChanged() {
  // A caption set while there is no window is not lost, since ApplyProperties sends it when one is
  // made.
  if (window_ == None) return;
  SetWindowTitle(window_, form().Caption());
}

void OwnWindow::BoundsChanged() {
  const TForm& f = form();
  XMoveResizeWindow(Server().display, window_, f.Left(), f.Top(),
                    static_cast<unsigned>(f.ClientWidth()),
                    static_cast<unsigned>(f.ClientHeight()));
}

void OwnWindow::Show() {
  if (shown_) return;
  Connection& c = Server();
  BeginShow();
  int width = form().ClientWidth();
  int height = form().ClientHeight();
  // The state goes on before XMapRaised because window managers read _NET_WM_STATE as a window is
  // mapped; changing it later takes a message to them.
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

bool OwnWindow::CoversScreen() const {
  return form().WindowState() == wsMaximized && form().BorderStyle() == bsNone;
}

void OwnWindow::ScreenChanged() {
  if (!shown_ || !CoversScreen()) return;
  cover_.ScreenChanged(window_, mapped_, form().ClientWidth(), form().ClientHeight());
}

void OwnWindow::ClientSizeChanged(int width, int height) {
  X11Window::ClientSizeChanged(width, height);
  // The bar docks against the new height: at 600 with a 20-pixel bar it moves to y 580.
  if (statusBar_ != nullptr) statusBar_->ParentResized(width, height);
}

bool OwnWindow::Owns(Window w) const {
  return X11Window::Owns(w) || (statusBar_ != nullptr && w == statusBar_->window());
}

void OwnWindow::StatusBarChanged(const StatusBarLayout& layout) {
  if (statusBar_ != nullptr) statusBar_->SetLayout(layout);
}

void OwnWindow::HandleEvent(const XEvent& event) {
  // The bar selects structure events as well; passed on, its MapNotify could be taken for the
  // form's.
  if (statusBar_ != nullptr && event.xany.window == statusBar_->window()) {
    HandleStatusBarEvent(event);
    return;
  }
  if (!HandleInput(event)) X11Window::HandleEvent(event);
}

void OwnWindow::HandleWindowEvent(const XEvent& event) {
  Connection& c = Server();
  switch (event.type) {
    case ConfigureNotify:
      NoteConfigured(event.xconfigure);
      // Moves raise ConfigureNotify too, so only a size unlike the form's is delivered.
      if (event.xconfigure.width != form().ClientWidth() ||
          event.xconfigure.height != form().ClientHeight()) {
        DeliverResize(event.xconfigure.width, event.xconfigure.height);
      }
      break;
    case MapNotify:
      mapped_ = true;
      // The server need not keep an unmapped window's pixels, so each mapping owes a paint.
      OwePaint();
      cover_.Mapped(window_, form().ClientWidth(), form().ClientHeight());
      break;
    case UnmapNotify:
      mapped_ = false;
      break;
    case ClientMessage:
      // WM_PROTOCOLS messages share one type and name the protocol in l[0], so a ping must not
      // pass for a close request.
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
