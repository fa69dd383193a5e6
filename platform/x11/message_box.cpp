#include "platform/x11/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

#include "platform/x11/connection.h"
#include "platform/x11/screens.h"
#include "platform/x11/xft_text.h"

namespace platform {
namespace {

enum Colour : std::size_t { kFace, kText, kButtonFace, kButtonFrame, kShadow, kHighlight };
constexpr std::uint32_t kFaceRgb = 0xF0F0F0;
constexpr std::uint32_t kTextRgb = 0x000000;
constexpr std::uint32_t kButtonFaceRgb = 0xE1E1E1;
constexpr std::uint32_t kButtonFrameRgb = 0x707070;
constexpr std::uint32_t kShadowRgb = 0xA0A0A0;
constexpr std::uint32_t kHighlightRgb = 0xFFFFFF;

// Layout, in pixels.
constexpr int kMargin = 12;     // around the text and below the button
constexpr int kButtonGap = 14;  // between the last text line and the button
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMinWidth = 180;

const char kButtonText[] = "OK";

// Lines end at "\r\n" or a bare "\n"; an empty line still takes its height.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

struct MessageBoxWindow::Impl {
  Impl(::Display* display, int screen, Window owner, const std::string& title,
       const std::string& text);
  ~Impl();

  bool InButton(int x, int y) const {
    return x >= buttonX && x < buttonX + kButtonWidth && y >= buttonY &&
           y < buttonY + kButtonHeight;
  }
  void SetProperties(Window owner, const std::string& title);
  void TakeFocus();
  void Paint();

  ::Display* display;
  int screen;
  WidgetColors colors;
  XftFont* font;
  std::vector<std::string> lines;  // UTF-8
  int width = 0;                   // pixels
  int height = 0;                  // pixels
  int buttonX = 0;                 // pixels, the OK button's top-left corner in the window
  int buttonY = 0;
  ScreenRect place;  // the window's rectangle on the root
  Window window = None;
  std::unique_ptr<BackBuffer> buffer;
  Atom wmProtocols;
  Atom wmDeleteWindow;
  bool pressed = false;  // button 1 went down on OK and is still down
  bool hot = false;      // ... and the pointer is over OK now
  bool focusPending = false;
  bool dismissed = false;
};

MessageBoxWindow::Impl::Impl(::Display* display, int screen, Window owner, const std::string& title,
                             const std::string& text)
    : display(display),
      screen(screen),
      colors(display, screen,
             {kFaceRgb, kTextRgb, kButtonFaceRgb, kButtonFrameRgb, kShadowRgb, kHighlightRgb}),
      font(OpenWidgetFont(display, screen)),
      lines(SplitLines(text)),
      wmProtocols(XInternAtom(display, "WM_PROTOCOLS", False)),
      wmDeleteWindow(XInternAtom(display, "WM_DELETE_WINDOW", False)) {
  int textWidth = 0;
  for (const std::string& line : lines) {
    textWidth = std::max(textWidth, TextWidth(display, font, line));
  }
  const int textHeight = static_cast<int>(lines.size()) * FontLineHeight(font);
  // The box lies wholly on one monitor, the one the user looks at: where the
  // pointer is, unless the owner does not show there.
  const ScreenRect monitor = DialogArea(display, screen, owner);
  width = std::max({textWidth + 2 * kMargin, kButtonWidth + 2 * kMargin, kMinWidth});
  width = std::min(width, std::max(monitor.width, kMinWidth));
  height = kMargin + textHeight + kButtonGap + kButtonHeight + kMargin;
  place = CentredIn(monitor, width, height);
  buttonX = (width - kButtonWidth) / 2;
  buttonY = kMargin + textHeight + kButtonGap;

  XSetWindowAttributes attributes{};
  attributes.background_pixel = colors[kFace].pixel;
  attributes.border_pixel = BlackPixel(display, screen);
  attributes.colormap = DefaultColormap(display, screen);
  // StructureNotify brings the MapNotify after which the box takes the focus.
  attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                          Button1MotionMask | StructureNotifyMask;
  window = XCreateWindow(display, RootWindow(display, screen), place.x, place.y,
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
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
  Atom protocols[] = {wmDeleteWindow, X().netWmPing};
  XSetWMProtocols(display, window, protocols, 2);

  XSizeHints* size = XAllocSizeHints();
  if (size) {
    size->flags = PPosition | PSize | PMinSize | PMaxSize;
    size->x = place.x;
    size->y = place.y;
    size->width = size->min_width = size->max_width = width;
    size->height = size->min_height = size->max_height = height;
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
  buffer->Resize(width, height);
  buffer->Fill(colors[kFace], 0, 0, width, height);
  const int lineHeight = FontLineHeight(font);
  const int ascent = font ? font->ascent : 0;
  XRectangle textArea;
  textArea.x = kMargin;
  textArea.y = 0;
  textArea.width = static_cast<unsigned short>(std::max(width - 2 * kMargin, 0));
  textArea.height = static_cast<unsigned short>(buttonY);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    DrawTextClipped(buffer->draw(), colors[kText], font, kMargin,
                    kMargin + static_cast<int>(i) * lineHeight + ascent, lines[i], textArea);
  }

  const bool down = pressed && hot;
  buffer->Fill(colors[kButtonFace], buttonX, buttonY, kButtonWidth, kButtonHeight);
  buffer->Bevel(buttonX, buttonY, kButtonWidth, kButtonHeight, colors[kButtonFrame],
                colors[kButtonFrame]);
  buffer->Bevel(buttonX + 1, buttonY + 1, kButtonWidth - 2, kButtonHeight - 2,
                colors[down ? kShadow : kHighlight], colors[down ? kHighlight : kShadow]);
  // A pressed button's label moves one pixel down and right, as on a real key.
  const int shift = down ? 1 : 0;
  XRectangle face;
  face.x = static_cast<short>(buttonX + 2);
  face.y = static_cast<short>(buttonY + 2);
  face.width = kButtonWidth - 4;
  face.height = kButtonHeight - 4;
  DrawTextClipped(buffer->draw(), colors[kText], font,
                  buttonX + (kButtonWidth - TextWidth(display, font, kButtonText)) / 2 + shift,
                  buttonY + (kButtonHeight - lineHeight) / 2 + ascent + shift, kButtonText, face);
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
    case KeyPress: {
      XKeyEvent key = event.xkey;
      const KeySym sym = XLookupKeysym(&key, 0);
      if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space || sym == XK_Escape) {
        d.dismissed = true;
      }
      break;
    }
    case ButtonPress:
      if (event.xbutton.button == Button1 && d.InButton(event.xbutton.x, event.xbutton.y)) {
        d.pressed = d.hot = true;
        d.Paint();
      }
      break;
    case MotionNotify:
      if (d.pressed && d.hot != d.InButton(event.xmotion.x, event.xmotion.y)) {
        d.hot = !d.hot;
        d.Paint();
      }
      break;
    case ButtonRelease:
      if (event.xbutton.button == Button1 && d.pressed) {
        d.pressed = false;
        if (d.InButton(event.xbutton.x, event.xbutton.y)) d.dismissed = true;
        d.Paint();
      }
      break;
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
