#include "platform/x11/native_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "platform/saver_window.h"
#include "platform/x11/connection.h"
#include "platform/x11/keyboard_map.h"
#include "platform/x11/message_box.h"
#include "platform/x11/screens.h"
#include "platform/x11/statusbar_view.h"
#include "platform/x11/stop_deadline.h"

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
constexpr long kPropModeReplaceCount = 5;

TShiftState ShiftFromX(unsigned int state) {
  TShiftState s = 0;
  if (state & ShiftMask) s |= ssShift;
  if (state & Mod1Mask) s |= ssAlt;
  if (state & ControlMask) s |= ssCtrl;
  if (state & Button1Mask) s |= ssLeft;
  if (state & Button2Mask) s |= ssMiddle;
  if (state & Button3Mask) s |= ssRight;
  return s;
}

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

int g_signalPipe[2] = {-1, -1};

// How long the timers wait for a shown window's first paint at the most. On
// Windows a timer's message never comes before a paint that is owed, so the
// first frame shows the state the form was created with, not one a tick
// later; here the paint waits for the window manager to map the window,
// which under load can take seconds. A window manager that never maps it
// (one that starts windows iconic) must not stop the timers for good: they
// then run after this, while nothing of the animation can be seen anyway.
constexpr std::uint64_t kFirstPaintWaitMs = 10000;

void OnTerminationSignal(int signal) {
  ArmStopDeadline(signal);
  const char byte = 1;
  // Nothing can be done about a full pipe: a close request is already queued.
  const ssize_t ignored = write(g_signalPipe[1], &byte, 1);
  (void)ignored;
}

}  // namespace

NativeWindow::NativeWindow(TForm& form) : form_(form) {
  Connection& c = X();
  CreateXWindow(DefaultVisual(c.display, c.screen), DefaultDepth(c.display, c.screen));
  EventLoop::Get().AddWindow(this);
}

NativeWindow::~NativeWindow() {
  EventLoop::Get().RemoveWindow(this);
  DestroyXWindow();
}

NativeWindow* NativeWindow::FromHandle(HWND handle) { return EventLoop::Get().FindWindow(handle); }

void NativeWindow::CreateXWindow(Visual* visual, int depth) {
  Connection& c = X();
  ::Display* d = c.display;
  colormap_ = XCreateColormap(d, c.root, visual, AllocNone);
  XSetWindowAttributes attrs{};
  attrs.colormap = colormap_;
  attrs.background_pixel = PixelFor(visual, form_.Color());
  attrs.border_pixel = 0;
  attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
  window_ = XCreateWindow(d, c.root, form_.Left(), form_.Top(),
                          static_cast<unsigned>(form_.ClientWidth()),
                          static_cast<unsigned>(form_.ClientHeight()), 0, depth, InputOutput,
                          visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attrs);
  visualId_ = XVisualIDFromVisual(visual);
  configuredWidth_ = form_.ClientWidth();
  configuredHeight_ = form_.ClientHeight();
  gl_.Attach(d, window_, form_.ClientWidth(), form_.ClientHeight());
  ApplyProperties();
  if (TStatusBar* bar = form_.FindStatusBar()) {
    statusBar_ = std::make_unique<StatusBarView>(d, c.screen, window_);
    bar->SetPeer(this);
    SyncStatusBar();
  }
}

void NativeWindow::DestroyXWindow() {
  if (window_ == None) return;
  Connection& c = X();
  statusBar_.reset();
  gl_.Detach();
  XDestroyWindow(c.display, window_);
  if (colormap_ != None) XFreeColormap(c.display, colormap_);
  if (blankCursor_ != None) XFreeCursor(c.display, blankCursor_);
  XFlush(c.display);
  window_ = None;
  colormap_ = None;
  blankCursor_ = None;
  mapped_ = false;
}

bool NativeWindow::Recreate(Visual* visual, int depth) {
  if (shown_) return false;
  DestroyXWindow();
  CreateXWindow(visual, depth);
  return true;
}

void NativeWindow::ApplyProperties() {
  Connection& c = X();
  ::Display* d = c.display;
  CaptionChanged();

  XClassHint classHint;
  char name[] = "vellumrig";
  char cls[] = "Vellumrig";
  classHint.res_name = name;
  classHint.res_class = cls;
  XSetClassHint(d, window_, &classHint);

  // _NET_WM_PING lets the window manager tell a hung window from a busy one.
  Atom protocols[] = {c.wmDeleteWindow, c.netWmPing};
  XSetWMProtocols(d, window_, protocols, 2);
  const long pid = getpid();
  XChangeProperty(d, window_, c.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);

  XSizeHints* size = XAllocSizeHints();
  size->flags = PPosition | PSize;
  size->x = form_.Left();
  size->y = form_.Top();
  size->width = form_.ClientWidth();
  size->height = form_.ClientHeight();
  XSetWMNormalHints(d, window_, size);
  XFree(size);

  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XSetWMHints(d, window_, wm);
  XFree(wm);

  if (form_.BorderStyle() == bsNone) {
    MotifHints hints{kMotifHintsDecorations, 0, 0, 0, 0};
    XChangeProperty(d, window_, c.motifWmHints, c.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hints), kPropModeReplaceCount);
  }
  if (form_.Cursor() == crNone) {
    char empty[1] = {0};
    Pixmap bitmap = XCreateBitmapFromData(d, window_, empty, 1, 1);
    XColor black{};
    blankCursor_ = XCreatePixmapCursor(d, bitmap, bitmap, &black, &black, 0, 0);
    XFreePixmap(d, bitmap);
    XDefineCursor(d, window_, blankCursor_);
  }
}

void NativeWindow::CaptionChanged() {
  if (window_ == None) return;
  SetWindowTitle(window_, form_.Caption());
}

void NativeWindow::BoundsChanged() {
  XMoveResizeWindow(X().display, window_, form_.Left(), form_.Top(),
                    static_cast<unsigned>(form_.ClientWidth()),
                    static_cast<unsigned>(form_.ClientHeight()));
}

void NativeWindow::Show() {
  if (shown_) return;
  Connection& c = X();
  shown_ = true;
  shownAt_ = EventLoop::Now();
  // Whatever size the window is given, GL reads it before the first frame.
  sizeChanged_ = true;
  int width = form_.ClientWidth();
  int height = form_.ClientHeight();
  if (CoversScreen()) {
    const ScreenRect area = PlanCover();
    // Window managers read the initial state when they take the window on;
    // without one it does no harm, and one started later finds it.
    std::vector<Atom> states;
    if (cover_ != CoverMethod::kSpan) states.push_back(c.netWmStateFullscreen);
    states.push_back(c.netWmStateAbove);
    XChangeProperty(c.display, window_, c.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | PSize;
    size->x = area.x;
    size->y = area.y;
    size->width = area.width;
    size->height = area.height;
    XSetWMNormalHints(c.display, window_, size);
    XFree(size);
    XMoveResizeWindow(c.display, window_, area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height));
    width = area.width;
    height = area.height;
    // Changes of the screen's size arrive as the root window's ConfigureNotify.
    XSelectInput(c.display, c.root, StructureNotifyMask);
    coverPending_ = cover_ != CoverMethod::kSelf;
  } else if (form_.WindowState() == wsMaximized) {
    Atom states[] = {c.netWmStateMaxVert, c.netWmStateMaxHorz};
    XChangeProperty(c.display, window_, c.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), 2);
    if (!WindowManagerRunning()) {
      // Nobody else will maximise the window: cover the screen ourselves.
      const ScreenRect root = RootRect(c.display, c.screen);
      width = root.width;
      height = root.height;
      XMoveResizeWindow(c.display, window_, 0, 0, static_cast<unsigned>(width),
                        static_cast<unsigned>(height));
    }
  } else {
    XDeleteProperty(c.display, window_, c.netWmState);
  }
  // The resize that showing raises reaches the form before any paint.
  Resized(width, height);
  XMapRaised(c.display, window_);
  XFlush(c.display);
}

bool NativeWindow::CoversScreen() const {
  return form_.WindowState() == wsMaximized && form_.BorderStyle() == bsNone;
}

ScreenRect NativeWindow::PlanCover() {
  Connection& c = X();
  monitors_ = QueryMonitors(c.display, c.screen);
  WindowManagerTraits wm;
  wm.running = WindowManagerRunning();
  if (wm.running && monitors_.size() > 1) {
    wm.fullscreenMonitors = WindowManagerSupports(c.netWmFullscreenMonitors);
    wm.above = WindowManagerSupports(c.netWmStateAbove);
  }
  cover_ = ChooseCoverMethod(wm, monitors_.size());
  switch (cover_) {
    case CoverMethod::kSelf:
      return RootRect(c.display, c.screen);
    case CoverMethod::kFullscreen:
      return monitors_.front();
    case CoverMethod::kFullscreenMonitors:
    case CoverMethod::kSpan:
      break;
  }
  return BoundingRect(monitors_);
}

namespace {

bool HasState(Window window, Atom state) {
  Connection& c = X();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(c.display, window, c.netWmState, 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) != Success) {
    return false;
  }
  bool found = false;
  if (data != nullptr && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == state;
  }
  if (data != nullptr) XFree(data);
  return found;
}

// A request about `window` to the window manager, as EWMH has clients send
// them: to the root window, from a normal application (source 1).
void SendToWindowManager(Window window, Atom type, long a, long b, long c, long d, long e) {
  Connection& x = X();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = a;
  event.xclient.data.l[1] = b;
  event.xclient.data.l[2] = c;
  event.xclient.data.l[3] = d;
  event.xclient.data.l[4] = e;
  XSendEvent(x.display, x.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

constexpr long kSourceApplication = 1;

}  // namespace

void NativeWindow::SendState(bool add, Atom first, Atom second) {
  constexpr long kRemove = 0, kAdd = 1;
  SendToWindowManager(window_, X().netWmState, add ? kAdd : kRemove, static_cast<long>(first),
                      static_cast<long>(second), kSourceApplication, 0);
}

void NativeWindow::CompleteCover() {
  Connection& c = X();
  switch (cover_) {
    case CoverMethod::kSelf:
      break;
    case CoverMethod::kFullscreen:
    case CoverMethod::kFullscreenMonitors:
      // Window managers that take no notice of the initial state still act
      // on the request.
      if (!HasState(window_, c.netWmStateFullscreen)) {
        SendState(true, c.netWmStateFullscreen, c.netWmStateAbove);
      }
      if (cover_ == CoverMethod::kFullscreenMonitors) {
        const SpanningMonitors m = OutermostMonitors(monitors_);
        SendToWindowManager(window_, c.netWmFullscreenMonitors, static_cast<long>(m.top),
                            static_cast<long>(m.bottom), static_cast<long>(m.left),
                            static_cast<long>(m.right), kSourceApplication);
      }
      break;
    case CoverMethod::kSpan: {
      // A window manager that sizes windows itself has done so before
      // mapping the window (some move it only after mapping it, so only the
      // size tells); full-screen on one monitor is then the most it gives.
      const ScreenRect area = BoundingRect(monitors_);
      if (form_.ClientWidth() != area.width || form_.ClientHeight() != area.height) {
        SendState(true, c.netWmStateFullscreen, c.netWmStateAbove);
      }
      break;
    }
  }
  XFlush(c.display);
}

void NativeWindow::ScreenChanged() {
  if (!shown_ || !CoversScreen()) return;
  Connection& c = X();
  const CoverMethod before = cover_;
  const ScreenRect area = PlanCover();
  if (cover_ == CoverMethod::kSpan && before != CoverMethod::kSpan) {
    SendState(false, c.netWmStateFullscreen, None);
  }
  if (cover_ == CoverMethod::kSelf || cover_ == CoverMethod::kSpan) {
    // The ConfigureNotify that follows resizes the form as any resize does.
    XMoveResizeWindow(c.display, window_, area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height));
    XFlush(c.display);
    return;
  }
  // Full-screen windows are refitted by the window manager; what it needs to
  // know is which monitors to cover.
  if (mapped_) {
    CompleteCover();
  } else {
    coverPending_ = true;
  }
}

void NativeWindow::Resized(int width, int height) {
  form_.SetClientSizeFromWindow(width, height);
  gl_.Resize(width, height);
  SyncStatusBar();
  if (form_.OnResize) form_.OnResize(&form_);
}

void NativeWindow::Paint() {
  needsPaint_ = false;
  painted_ = true;
  if (sizeChanged_) {
    sizeChanged_ = false;
    RereadDrawableSize(*this);
  }
  if (form_.OnPaint) form_.OnPaint(&form_);
}

bool NativeWindow::Owns(Window w) const {
  return w == window_ || gl_.IsChild(w) || (statusBar_ != nullptr && w == statusBar_->window());
}

void NativeWindow::StatusBarChanged() { SyncStatusBar(); }

void NativeWindow::SyncStatusBar() {
  TStatusBar* bar = form_.FindStatusBar();
  if (statusBar_ == nullptr || bar == nullptr) return;
  std::vector<PanelView> panels;
  panels.reserve(static_cast<std::size_t>(bar->PanelCount()));
  for (int i = 0; i < bar->PanelCount(); ++i) {
    panels.push_back(PanelView{bar->Panel(i).Width(), bar->Panel(i).Text()});
  }
  statusBar_->Place(form_.ClientWidth(), form_.ClientHeight(), bar->Height());
  statusBar_->SetPanels(panels);
  statusBar_->SetVisible(bar->Visible());
}

void NativeWindow::DeliverButton(const XButtonEvent& e, bool press, int yOffset) {
  const int x = e.x;
  const int y = e.y + yOffset;
  const TShiftState shift = ShiftFromX(e.state);
  if (e.button >= Button1 && e.button <= Button3) {
    const TMouseButton button =
        e.button == Button1 ? mbLeft : (e.button == Button2 ? mbMiddle : mbRight);
    TMouseEvent& handler = press ? form_.OnMouseDown : form_.OnMouseUp;
    if (handler) handler(&form_, button, shift, x, y);
  } else if (press && (e.button == Button4 || e.button == Button5)) {
    int notches = wheel_.Add(e.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
    bool handled = false;
    for (; notches > 0; --notches) {
      if (form_.OnMouseWheelUp) form_.OnMouseWheelUp(&form_, shift, TPoint{x, y}, handled);
    }
    for (; notches < 0; ++notches) {
      if (form_.OnMouseWheelDown) form_.OnMouseWheelDown(&form_, shift, TPoint{x, y}, handled);
    }
  }
}

void NativeWindow::HandleEvent(const XEvent& event, bool inputBlocked) {
  Connection& c = X();
  const bool onBar = statusBar_ != nullptr && event.xany.window == statusBar_->window();
  if (onBar) {
    // The bar keeps its own clicks, as a separate control would; a
    // right-button release passes, so that a drag always ends, and so does
    // the wheel, which turns for the form wherever the pointer is over its
    // window.
    const bool rightRelease = event.type == ButtonRelease && event.xbutton.button == Button3;
    const bool wheel = event.type == ButtonPress &&
                       (event.xbutton.button == Button4 || event.xbutton.button == Button5);
    if (rightRelease || (wheel && !inputBlocked)) {
      XWindowAttributes attrs;
      int top = 0;
      if (XGetWindowAttributes(c.display, statusBar_->window(), &attrs)) top = attrs.y;
      DeliverButton(event.xbutton, wheel, top);
    } else {
      statusBar_->HandleEvent(event);
    }
    return;
  }
  if (gl_.IsChild(event.xany.window)) {
    // GL's own window takes no input; only its exposures come here.
    if (event.type == Expose) needsPaint_ = true;
    return;
  }
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) gl_.PaintMargins();
      needsPaint_ = true;
      break;
    case ConfigureNotify:
      if (event.xconfigure.width != configuredWidth_ ||
          event.xconfigure.height != configuredHeight_) {
        configuredWidth_ = event.xconfigure.width;
        configuredHeight_ = event.xconfigure.height;
        sizeChanged_ = true;
      }
      if (event.xconfigure.width != form_.ClientWidth() ||
          event.xconfigure.height != form_.ClientHeight()) {
        Resized(event.xconfigure.width, event.xconfigure.height);
      }
      break;
    case MapNotify:
      mapped_ = true;
      needsPaint_ = true;
      if (coverPending_) {
        coverPending_ = false;
        CompleteCover();
      }
      break;
    case UnmapNotify:
      mapped_ = false;
      break;
    case ClientMessage:
      if (event.xclient.message_type == c.wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == c.wmDeleteWindow) {
        form_.Close();
      }
      break;
    case KeyPress: {
      if (inputBlocked) break;
      Word code = KeyboardOf(c.display).VirtualKey(event.xkey);
      if (code != 0 && form_.OnKeyDown) {
        form_.OnKeyDown(&form_, code, ShiftFromX(event.xkey.state));
      }
      break;
    }
    case ButtonPress:
      if (!inputBlocked) DeliverButton(event.xbutton, true, 0);
      break;
    case ButtonRelease:
      // A right-button release always gets through, even past a modal box:
      // a drag must never outlive the button.
      if (!inputBlocked || event.xbutton.button == Button3) DeliverButton(event.xbutton, false, 0);
      break;
    case MotionNotify:
      if (!inputBlocked && form_.OnMouseMove) {
        form_.OnMouseMove(&form_, ShiftFromX(event.xmotion.state), event.xmotion.x,
                          event.xmotion.y);
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------

EventLoop& EventLoop::Get() {
  static EventLoop loop;
  return loop;
}

std::uint64_t EventLoop::Now() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void EventLoop::RestartTimer(TTimer* timer) {
  const std::uint64_t due = Now() + timer->Interval();
  for (Armed& a : timers_) {
    if (a.timer == timer) {
      a.due = due;
      return;
    }
  }
  timers_.push_back({timer, due});
}
void EventLoop::RemoveTimer(TTimer* timer) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [timer](const Armed& a) { return a.timer == timer; }),
                timers_.end());
}
void EventLoop::AddWindow(NativeWindow* window) { windows_.push_back(window); }
void EventLoop::RemoveWindow(NativeWindow* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}
NativeWindow* EventLoop::FindWindow(const NativeWindowHandle* handle) const {
  if (handle == nullptr) return nullptr;
  // Compared as handles, so that nothing is cast before it is known to be live.
  for (NativeWindow* w : windows_) {
    if (static_cast<const NativeWindowHandle*>(w) == handle) return w;
  }
  return nullptr;
}

void EventLoop::InstallSignalHandlers() {
  if (g_signalPipe[0] >= 0) return;
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A write to a server that has gone must fail with EPIPE, so that Xlib
  // reports the lost connection, rather than kill the program silently.
  signal(SIGPIPE, SIG_IGN);
}

void EventLoop::CloseRequestedBySignal() {
  if (g_signalPipe[0] < 0) return;
  char buffer[16];
  bool signalled = false;
  while (read(g_signalPipe[0], buffer, sizeof buffer) > 0) signalled = true;
  if (signalled && Application != nullptr && Application->MainForm() != nullptr) {
    Application->MainForm()->Close();
  }
}

bool EventLoop::Owns(Window window, MessageBoxWindow* modal) const {
  if (modal != nullptr && window == modal->window()) return true;
  return std::any_of(windows_.begin(), windows_.end(),
                     [window](const NativeWindow* w) { return w->Owns(window); });
}

void EventLoop::Dispatch(const XEvent& event, MessageBoxWindow* modal) {
  const Connection& c = X();
  // A new keymap or layout counts from the next key on, in the main window
  // and in a message box alike.
  if (KeyboardOf(c.display).HandleEvent(event)) return;
  if (event.type == ClientMessage && event.xclient.message_type == c.wmProtocols &&
      event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == c.netWmPing) {
    // Answered at the end of the round, once every event before it has been
    // handled and the paint and timers it may have caused have run.
    if (Owns(event.xclient.window, modal)) pings_.push_back(event.xclient);
    return;
  }
  if (event.xany.window == c.root) {
    // Only the root's own structure events are selected: its size changed.
    if (event.type == ConfigureNotify) {
      for (NativeWindow* w : windows_) w->ScreenChanged();
    }
    return;
  }
  if (modal != nullptr && event.xany.window == modal->window()) {
    modal->HandleEvent(event);
    return;
  }
  for (NativeWindow* w : windows_) {
    if (w->Owns(event.xany.window)) {
      w->HandleEvent(event, modal != nullptr);
      return;
    }
  }
}

void EventLoop::AnswerPings() {
  const Connection& c = X();
  for (XClientMessageEvent reply : pings_) {
    reply.window = c.root;
    XEvent event{};
    event.xclient = reply;
    XSendEvent(c.display, c.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
  }
  pings_.clear();
}

bool EventLoop::RunDueTimers() {
  // Earliest due first; each timer ticks at most once a round, and a late
  // tick is not made up: the next one falls an interval after this one.
  const std::uint64_t now = Now();
  std::vector<Armed> due;
  for (const Armed& a : timers_) {
    if (a.timer->Enabled() && a.timer->Interval() > 0 && a.due <= now) due.push_back(a);
  }
  std::sort(due.begin(), due.end(), [](const Armed& x, const Armed& y) { return x.due < y.due; });
  bool ticked = false;
  for (const Armed& d : due) {
    // An earlier handler may have stopped, restarted or destroyed it.
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&d](const Armed& a) { return a.timer == d.timer; });
    if (it == timers_.end() || it->due > now) continue;
    TTimer* t = it->timer;
    if (!t->Enabled() || t->Interval() == 0) continue;
    it->due = Now() + t->Interval();
    if (t->OnTimer) t->OnTimer(t);
    ticked = true;
  }
  return ticked;
}

int EventLoop::MillisecondsTimersHeld() const {
  const std::uint64_t now = Now();
  std::uint64_t held = 0;
  for (const NativeWindow* w : windows_) {
    if (!w->FirstPaintOwed()) continue;
    const std::uint64_t until = w->ShownAt() + kFirstPaintWaitMs;
    if (until > now) held = std::max(held, until - now);
  }
  return static_cast<int>(held);
}

int EventLoop::MillisecondsToNextTimer() const {
  const std::uint64_t now = Now();
  int timeout = -1;
  for (const Armed& a : timers_) {
    if (!a.timer->Enabled() || a.timer->Interval() == 0) continue;
    const std::uint64_t wait = a.due > now ? std::min<std::uint64_t>(a.due - now, 60000) : 0;
    if (timeout < 0 || static_cast<int>(wait) < timeout) timeout = static_cast<int>(wait);
  }
  return timeout;
}

namespace {

// Whether the next queued event is a pointer motion that makes `motion`
// stale: the same window and the same buttons and modifiers held. Only what
// Xlib has already read is looked at, so this never waits.
bool SupersededMotion(::Display* d, const XMotionEvent& motion) {
  if (XEventsQueued(d, QueuedAlready) == 0) return false;
  XEvent next;
  XPeekEvent(d, &next);
  return next.type == MotionNotify && next.xmotion.window == motion.window &&
         next.xmotion.state == motion.state;
}

}  // namespace

bool EventLoop::Step(bool wait, MessageBoxWindow* modal) {
  ::Display* d = X().display;
  TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
  auto closing = [main] { return main != nullptr && main->Closing(); };
  bool busy = false;
  // Only the events queued when the round starts: whatever arrives meanwhile
  // waits for the next round, so that a flood of input cannot hold off the
  // paint and the timers. Of consecutive pointer motions only the latest is
  // delivered; a drag adds up the same either way.
  // (A handler that runs a modal loop, the message box's, takes events from
  // the same queue, hence the check that one is still there.)
  for (int queued = XPending(d); queued > 0 && !closing() && XEventsQueued(d, QueuedAlready) > 0;
       --queued) {
    XEvent event;
    XNextEvent(d, &event);
    busy = true;
    if (event.type == MotionNotify && SupersededMotion(d, event.xmotion)) continue;
    Dispatch(event, modal);
  }
  CloseRequestedBySignal();
  if (closing()) return true;
  for (NativeWindow* w : windows_) {
    if (w->NeedsPaint()) {
      w->Paint();
      busy = true;
      break;
    }
  }
  // A timer never runs before a shown window's first paint (see
  // kFirstPaintWaitMs).
  const int held = MillisecondsTimersHeld();
  if (held == 0 && RunDueTimers()) busy = true;
  if (!pings_.empty()) AnswerPings();
  // Something a paint or a timer did may have brought events in with a reply.
  if (busy || XPending(d) > 0) return true;
  if (!wait) return false;

  int timeout = MillisecondsToNextTimer();
  // The map that brings the paint wakes the loop; otherwise the timers run
  // once the wait is over.
  if (held > 0 && timeout >= 0) timeout = std::max(timeout, held);
  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
  poll(fds, g_signalPipe[0] >= 0 ? 2 : 1, timeout);
  return true;
}

bool EventLoop::SignalPending() const {
  if (g_signalPipe[0] < 0) return false;
  pollfd fd{g_signalPipe[0], POLLIN, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

namespace {

// What the X queue holds that would close the main window, noted without
// taking anything off the queue.
struct CloseScan {
  Window window = None;
  Atom protocols = None;
  Atom deleteWindow = None;
  bool deleteRequested = false;
  // Key presses on the window, looked up once the scan is over; a few are
  // enough, as an Esc behind many other keys is found on a later look.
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
  } else if (event->type == KeyPress && scan->keyCount < scan->keys.size()) {
    scan->keys[scan->keyCount++] = event->xkey;
  }
  return False;
}

}  // namespace

bool EventLoop::CloseRequestQueued(const NativeWindow& main) const {
  Connection& c = X();
  CloseScan scan;
  scan.window = main.xid();
  scan.protocols = c.wmProtocols;
  scan.deleteWindow = c.wmDeleteWindow;
  // With a predicate that never matches, XCheckIfEvent reads what the
  // server has sent without waiting, shows every queued event to the
  // predicate and returns with the queue as it was.
  XEvent unused;
  XCheckIfEvent(c.display, &unused, NoteCloseRequest, reinterpret_cast<XPointer>(&scan));
  if (scan.deleteRequested) return true;
  // Input to the main window is dropped while a modal box is open.
  if (modal_ != nullptr) return false;
  for (std::size_t i = 0; i < scan.keyCount; ++i) {
    if (VirtualKeyFromKeysym(XLookupKeysym(&scan.keys[i], 0)) == VK_ESCAPE) return true;
  }
  return false;
}

bool EventLoop::QuitPending() {
  TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
  if (main != nullptr && main->Closing()) return true;
  if (SignalPending()) return true;
  // The embedded saver has no main form; its host's stop counts as a close.
  if (SaverStopPending()) return true;
  // No window, no connection to look at.
  // Every window peer of this backend is a NativeWindow.
  auto* window = main != nullptr ? static_cast<NativeWindow*>(main->Peer()) : nullptr;
  if (window == nullptr || !CloseRequestQueued(*window)) return false;
  // The close is as good as decided: the rest of the frame is dropped.
  ArmStopDeadline(0);
  return true;
}

void EventLoop::Run(TForm& main) {
  // The program's own loop: from a close on, its clean-up gets a bounded
  // time; the program's status stays 0 when that runs out.
  EnableStopDeadline(kStopDeadlineMs, [](int) { _exit(0); });
  if (SignalPending()) ArmStopDeadline(0);
  while (!main.Closing()) Step(true, nullptr);
  ArmStopDeadline(0);
}

void EventLoop::RunModal(MessageBoxWindow& box, TForm* main) {
  MessageBoxWindow* outer = modal_;
  modal_ = &box;
  while (!box.Dismissed() && !(main != nullptr && main->Closing())) Step(true, &box);
  modal_ = outer;
}

void EventLoop::ProcessMessages() {
  while (Step(false, nullptr)) {
    TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
    if (main != nullptr && main->Closing()) break;
  }
}

}  // namespace platform
