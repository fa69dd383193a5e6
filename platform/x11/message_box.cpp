#include "platform/x11/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/x11/connection.h"
#include "platform/x11/keyboard_map.h"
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

// Layout in pixels at 96 DPI. The box grows with the DPI (Xft.dpi) as its
// text does, so that on a high-DPI screen the larger text keeps its margins
// and fits the OK button; below 96 DPI it keeps these sizes.
struct Layout {
  int margin = 12;     // around the text and below the button
  int buttonGap = 14;  // between the last text line and the button
  int buttonWidth = 75;
  int buttonHeight = 23;
  int minWidth = 180;
};
constexpr double kBaseDpi = 96;
constexpr int kBaseFontPixels = 12;  // 9 points at 96 DPI

Layout Scaled(double scale) {
  auto scaled = [scale](int pixels) { return static_cast<int>(std::lround(pixels * scale)); };
  const Layout base;
  return Layout{scaled(base.margin), scaled(base.buttonGap), scaled(base.buttonWidth),
                scaled(base.buttonHeight), scaled(base.minWidth)};
}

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
    return x >= buttonX && x < buttonX + layout.buttonWidth && y >= buttonY &&
           y < buttonY + layout.buttonHeight;
  }
  // Sizes the box and places the button for the font and layout; returns
  // the width that the longest line asks for, which may exceed the screen's.
  int Measure(int screenWidth);
  void SetProperties(Window owner, const std::string& title);
  void TakeFocus();
  void Paint();

  ::Display* display;
  int screen;
  WidgetColors colors;
  XftFont* font;
  Layout layout;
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
  // The box lies wholly on one monitor, the one the user looks at: where the
  // pointer is, unless the owner does not show there.
  const ScreenRect monitor = DialogArea(display, screen, owner);
  const int screenWidth = monitor.width;
  const int screenHeight = monitor.height;
  double scale = std::max(FontDpi(font) / kBaseDpi, 1.0);
  layout = Scaled(scale);
  int wanted = Measure(screenWidth);
  // A box too big for the monitor at the DPI's size comes down to one that
  // fits, by pixel size, but not below its size at 96 DPI.
  while (scale > 1 && (wanted > screenWidth || height > screenHeight)) {
    const double fit = std::min(static_cast<double>(screenWidth) / wanted,
                                static_cast<double>(screenHeight) / height);
    scale = std::max(std::min(scale * fit, scale - 1.0 / kBaseFontPixels), 1.0);
    if (font) XftFontClose(display, font);
    const int pixels = static_cast<int>(std::lround(kBaseFontPixels * scale));
    font = OpenFontFitting(display, screen, pixels, std::numeric_limits<int>::max());
    layout = Scaled(scale);
    wanted = Measure(screenWidth);
  }
  place = CentredIn(monitor, width, height);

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

int MessageBoxWindow::Impl::Measure(int screenWidth) {
  int textWidth = 0;
  for (const std::string& line : lines) {
    textWidth = std::max(textWidth, TextWidth(display, font, line));
  }
  const int textHeight = static_cast<int>(lines.size()) * FontLineHeight(font);
  const int wanted = std::max(
      {textWidth + 2 * layout.margin, layout.buttonWidth + 2 * layout.margin, layout.minWidth});
  width = std::min(wanted, std::max(screenWidth, layout.minWidth));
  height = layout.margin + textHeight + layout.buttonGap + layout.buttonHeight + layout.margin;
  buttonX = (width - layout.buttonWidth) / 2;
  buttonY = layout.margin + textHeight + layout.buttonGap;
  return wanted;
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
  textArea.x = layout.margin;
  textArea.y = 0;
  textArea.width = static_cast<unsigned short>(std::max(width - 2 * layout.margin, 0));
  textArea.height = static_cast<unsigned short>(buttonY);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    DrawTextClipped(buffer->draw(), colors[kText], font, layout.margin,
                    layout.margin + static_cast<int>(i) * lineHeight + ascent, lines[i], textArea);
  }

  const bool down = pressed && hot;
  buffer->Fill(colors[kButtonFace], buttonX, buttonY, layout.buttonWidth, layout.buttonHeight);
  buffer->Bevel(buttonX, buttonY, layout.buttonWidth, layout.buttonHeight, colors[kButtonFrame],
                colors[kButtonFrame]);
  buffer->Bevel(buttonX + 1, buttonY + 1, layout.buttonWidth - 2, layout.buttonHeight - 2,
                colors[down ? kShadow : kHighlight], colors[down ? kHighlight : kShadow]);
  // A pressed button's label moves one pixel down and right, as on a real key.
  const int shift = down ? 1 : 0;
  XRectangle face;
  face.x = static_cast<short>(buttonX + 2);
  face.y = static_cast<short>(buttonY + 2);
  face.width = static_cast<unsigned short>(layout.buttonWidth - 4);
  face.height = static_cast<unsigned short>(layout.buttonHeight - 4);
  DrawTextClipped(
      buffer->draw(), colors[kText], font,
      buttonX + (layout.buttonWidth - TextWidth(display, font, kButtonText)) / 2 + shift,
      buttonY + (layout.buttonHeight - lineHeight) / 2 + ascent + shift, kButtonText, face);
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
      const Word code = KeyboardOf(d.display).VirtualKey(event.xkey);
      if (code == VK_RETURN || code == VK_NUMPAD_ENTER || code == VK_SPACE || code == VK_ESCAPE) {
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
