#include "platform/x11/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/widget_layout.h"
#include "platform/x11/connection.h"
#include "platform/x11/keyboard_map.h"
#include "platform/x11/screens.h"
#include "platform/x11/xft_text.h"

namespace platform {
namespace {

// The box grows with the DPI (Xft.dpi) as its text does, so that on a
// high-DPI screen the larger text keeps its margins and fits the OK button;
// below 96 DPI it keeps its sizes at 96 DPI.
constexpr double kBaseDpi = 96;

}  // namespace

struct MessageBoxWindow::Impl {
  Impl(::Display* display, int screen, Window owner, const std::string& title,
       const std::string& text);
  ~Impl();

  bool InButton(int x, int y) const { return box.button.Contains(x, y); }
  // Lays the box out for the font and metrics; returns the width that the
  // longest line asks for, which may exceed the screen's.
  int Measure(int screenWidth);
  void SetProperties(Window owner, const std::string& title);
  void TakeFocus();
  void Paint();

  ::Display* display;
  int screen;
  WidgetColors colors;
  XftFont* font;
  BoxMetrics metrics;
  std::vector<std::string> lines;  // UTF-8
  BoxLayout box;                   // pixels, in the window
  Rect place;                      // the window's rectangle on the root
  Window window = None;
  std::unique_ptr<BackBuffer> buffer;
  Atom wmProtocols;
  Atom wmDeleteWindow;
  PushButton button;  // OK
  bool focusPending = false;
  bool dismissed = false;
};

MessageBoxWindow::Impl::Impl(::Display* display, int screen, Window owner, const std::string& title,
                             const std::string& text)
    : display(display),
      screen(screen),
      colors(display, screen,
             {look::kFace, look::kText, look::kButtonFace, look::kButtonFrame, look::kShadow,
              look::kHighlight}),
      font(OpenWidgetFont(display, screen)),
      lines(SplitLines(text)),
      wmProtocols(XInternAtom(display, "WM_PROTOCOLS", False)),
      wmDeleteWindow(XInternAtom(display, "WM_DELETE_WINDOW", False)) {
  // The box lies wholly on one monitor, the one the user looks at: where the
  // pointer is, unless the owner does not show there.
  const Rect monitor = DialogArea(display, screen, owner);
  const int screenWidth = monitor.width;
  const int screenHeight = monitor.height;
  double scale = std::max(FontDpi(font) / kBaseDpi, 1.0);
  metrics = WindowBoxMetrics(scale);
  int wanted = Measure(screenWidth);
  // A box too big for the monitor at the DPI's size comes down to one that
  // fits, by pixel size, but not below its size at 96 DPI.
  while (scale > 1 && (wanted > screenWidth || box.height > screenHeight)) {
    const double fit = std::min(static_cast<double>(screenWidth) / wanted,
                                static_cast<double>(screenHeight) / box.height);
    scale = std::max(std::min(scale * fit, scale - 1.0 / kWidgetFontPixels), 1.0);
    if (font) XftFontClose(display, font);
    const int pixels = static_cast<int>(std::lround(kWidgetFontPixels * scale));
    font = OpenFontFitting(display, screen, pixels, std::numeric_limits<int>::max());
    metrics = WindowBoxMetrics(scale);
    wanted = Measure(screenWidth);
  }
  place = CentredCutToFit(monitor, box.width, box.height);

  XSetWindowAttributes attributes{};
  attributes.background_pixel = colors.Of(look::kFace).pixel;
  attributes.border_pixel = BlackPixel(display, screen);
  attributes.colormap = DefaultColormap(display, screen);
  // StructureNotify brings the MapNotify after which the box takes the focus.
  attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                          Button1MotionMask | StructureNotifyMask;
  window = XCreateWindow(display, RootWindow(display, screen), place.x, place.y,
                         static_cast<unsigned>(box.width), static_cast<unsigned>(box.height), 0,
                         DefaultDepth(display, screen), InputOutput, DefaultVisual(display, screen),
                         CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  buffer = std::make_unique<BackBuffer>(display, screen, window);
  SetProperties(owner, title);
  XMapRaised(display, window);
}

MessageBoxWindow::Impl::~Impl() {
  buffer.reset();
  XUnmapWindow(display, window);
  XDestroyWindow(display, window);
  if (font) XftFontClose(display, font);
}

int MessageBoxWindow::Impl::Measure(int screenWidth) {
  int textWidth = 0;
  for (const std::string& line : lines) {
    textWidth = std::max(textWidth, TextWidth(display, font, line));
  }
  // The title is the window manager's to draw.
  box = LayoutBox(metrics, textWidth, 0, static_cast<int>(lines.size()), FontLineHeight(font),
                  screenWidth);
  return box.wantedWidth;
}

void MessageBoxWindow::Impl::SetProperties(Window owner, const std::string& title) {
  SetWindowTitle(window, title);

  // The box belongs with its owner, so it shares the owner's class when the
  // owner has one.
  XClassHint ownerClass{};
  const bool haveOwnerClass = owner != None && XGetClassHint(display, owner, &ownerClass);
  char fallbackName[] = "messagebox";
  char fallbackClass[] = "MessageBox";
  XClassHint classHint;
  classHint.res_name = haveOwnerClass && ownerClass.res_name ? ownerClass.res_name : fallbackName;
  classHint.res_class =
      haveOwnerClass && ownerClass.res_class ? ownerClass.res_class : fallbackClass;
  XSetClassHint(display, window, &classHint);
  if (ownerClass.res_name) XFree(ownerClass.res_name);
  if (ownerClass.res_class) XFree(ownerClass.res_class);

  if (owner != None) XSetTransientForHint(display, window, owner);

  Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
  Atom state = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&state), 1);
  // The window manager may ping the box as it pings any window that offers it.
  Atom protocols[] = {wmDeleteWindow, Server().netWmPing};
  XSetWMProtocols(display, window, protocols, 2);

  XSizeHints* size = XAllocSizeHints();
  if (size) {
    size->flags = PPosition | PSize | PMinSize | PMaxSize;
    size->x = place.x;
    size->y = place.y;
    size->width = size->min_width = size->max_width = box.width;
    size->height = size->min_height = size->max_height = box.height;
    XSetWMNormalHints(display, window, size);
    XFree(size);
  }
  XWMHints* hints = XAllocWMHints();
  if (hints) {
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XSetWMHints(display, window, hints);
    XFree(hints);
  }
}

void MessageBoxWindow::Impl::TakeFocus() {
  // XSetInputFocus on a window that is not viewable is a BadMatch; under a
  // reparenting window manager the frame may still be unmapped at MapNotify.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    // The window manager may unmap the frame again in between.
    TrapXErrors([&] { XSetInputFocus(display, window, RevertToParent, CurrentTime); });
    focusPending = false;
  } else {
    focusPending = true;
  }
}

void MessageBoxWindow::Impl::Paint() {
  buffer->Resize(box.width, box.height);
  buffer->Fill(colors.Of(look::kFace), 0, 0, box.width, box.height);
  const int lineHeight = FontLineHeight(font);
  const int ascent = font ? font->ascent : 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    DrawTextClipped(buffer->draw(), colors.Of(look::kText), font, box.text.x,
                    box.text.y + static_cast<int>(i) * lineHeight + ascent, lines[i], box.textClip);
  }

  const Rect& k = box.button;
  const ButtonLook b =
      LookOfButton(k, button.Down(), TextWidth(display, font, kBoxButtonText), lineHeight, ascent);
  buffer->Fill(colors.Of(look::kButtonFace), k.x, k.y, k.width, k.height);
  buffer->Bevel(k.x, k.y, k.width, k.height, colors.Of(look::kButtonFrame),
                colors.Of(look::kButtonFrame));
  buffer->Bevel(b.bevel.x, b.bevel.y, b.bevel.width, b.bevel.height, colors.Of(b.bevelTopLeft),
                colors.Of(b.bevelBottomRight));
  DrawTextClipped(buffer->draw(), colors.Of(look::kText), font, b.labelX, b.labelBaseline,
                  kBoxButtonText, b.labelClip);
  buffer->CopyToWindow();
}

MessageBoxWindow::MessageBoxWindow(::Display* display, int screen, Window owner,
                                   const std::string& title, const std::string& text)
    : impl_(std::make_unique<Impl>(display, screen, owner, title, text)) {}

MessageBoxWindow::~MessageBoxWindow() = default;

Window MessageBoxWindow::window() const { return impl_->window; }

bool MessageBoxWindow::Dismissed() const { return impl_->dismissed; }

void MessageBoxWindow::HandleEvent(const XEvent& event) {
  Impl& d = *impl_;
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) d.Paint();
      if (d.focusPending) d.TakeFocus();
      break;
    case MapNotify:
      d.TakeFocus();
      break;
    case KeyPress:
      if (DismissesBox(KeyboardOf(d.display).VirtualKey(event.xkey))) d.dismissed = true;
      break;
    case ButtonPress:
      if (event.xbutton.button == Button1 &&
          d.button.Press(d.InButton(event.xbutton.x, event.xbutton.y))) {
        d.Paint();
      }
      break;
    case MotionNotify:
      if (d.button.Move(d.InButton(event.xmotion.x, event.xmotion.y))) d.Paint();
      break;
    case ButtonRelease: {
      bool clicked = false;
      if (event.xbutton.button == Button1 &&
          d.button.Release(d.InButton(event.xbutton.x, event.xbutton.y), clicked)) {
        if (clicked) d.dismissed = true;
        d.Paint();
      }
      break;
    }
    case ClientMessage:
      if (event.xclient.message_type == d.wmProtocols && event.xclient.format == 32 &&
          static_cast<Atom>(event.xclient.data.l[0]) == d.wmDeleteWindow) {
        d.dismissed = true;
      }
      break;
    default:
      break;
  }
}

}  // namespace platform
