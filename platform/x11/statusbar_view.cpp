#include "platform/x11/statusbar_view.h"

#include <X11/Xutil.h>

#include <algorithm>

#include "platform/widget_layout.h"
#include "platform/x11/xft_text.h"

namespace platform {
namespace {

Window CreateBarWindow(::Display* display, int screen, Window parent, unsigned long background) {
  // The parent is usually an OpenGL window whose visual need not be the
  // default one; naming the visual, colormap and border explicitly stops the
  // child from inheriting them, which would be a BadMatch.
  XSetWindowAttributes attributes{};
  attributes.background_pixel = background;
  attributes.border_pixel = BlackPixel(display, screen);
  attributes.colormap = DefaultColormap(display, screen);
  attributes.win_gravity = SouthWestGravity;
  // Button and motion events are selected so that they stop at the bar and
  // never reach the form beneath; keys are not, so they still reach the form.
  attributes.event_mask =
      ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
  return XCreateWindow(display, parent, 0, 0, 1, 1, 0, DefaultDepth(display, screen), InputOutput,
                       DefaultVisual(display, screen),
                       CWBackPixel | CWBorderPixel | CWColormap | CWWinGravity | CWEventMask,
                       &attributes);
}

}  // namespace

struct StatusBarView::Impl {
  Impl(::Display* display, int screen, Window parent, int parentWidth, int parentHeight)
      : display(display),
        screen(screen),
        colors(display, screen, {look::kFace, look::kShadow, look::kHighlight, look::kText}),
        window(CreateBarWindow(display, screen, parent, colors.Of(look::kFace).pixel)),
        buffer(display, screen, window),
        parentWidth(parentWidth),
        parentHeight(parentHeight) {}

  ~Impl() {
    if (font) XftFontClose(display, font);
    if (!windowGone) XDestroyWindow(display, window);
  }

  // Brings the window up to date: renders the frame again only when the
  // panels or the size changed since the last time, then copies it.
  void Paint() {
    if (!visible || windowGone) return;
    if (buffer.Resize(width, height)) stale = true;
    if (stale) Render();
    stale = false;
    buffer.CopyToWindow();
  }

  // Picks the font for the panels' inner height, the text's clip.
  void FitFont() {
    const int rows = BarTextRows(height);
    if (rows == fontRows) return;
    if (font) XftFontClose(display, font);
    font = OpenFontFitting(display, screen, kWidgetFontPixels, rows);
    fontRows = rows;
  }

  void Render() {
    FitFont();
    buffer.Fill(colors.Of(look::kFace), 0, 0, width, height);
    const int baseline = BarBaseline(height, FontLineHeight(font), font ? font->ascent : 0);
    std::vector<int> widths;
    for (const PanelLayout& p : panels) widths.push_back(p.width);
    for (const PanelFrame& f : PanelFrames(widths, width, height)) {
      buffer.Bevel(f.frame.x, f.frame.y, f.frame.width, f.frame.height, colors.Of(look::kShadow),
                   colors.Of(look::kHighlight));
      DrawTextClipped(buffer.draw(), colors.Of(look::kText), font, f.textX, baseline,
                      panels[f.panel].text, f.inside);
    }
  }

  // Docks the bar along the bottom of the parent's client area.
  void Place() {
    const int newWidth = std::max(parentWidth, 1);
    const int newHeight = std::max(barHeight, 1);
    if (windowGone) return;
    XMoveResizeWindow(display, window, 0, parentHeight - newHeight, static_cast<unsigned>(newWidth),
                      static_cast<unsigned>(newHeight));
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    Paint();
  }

  void SetVisible(bool on) {
    if (on == visible || windowGone) return;
    visible = on;
    if (on) {
      XMapRaised(display, window);
      Paint();
    } else {
      XUnmapWindow(display, window);
    }
  }

  ::Display* display;
  int screen;
  WidgetColors colors;
  Window window;
  XftFont* font = nullptr;
  int fontRows = 0;  // pixels: the inner panel height that `font` was chosen for
  BackBuffer buffer;
  std::vector<PanelLayout> panels;
  int parentWidth, parentHeight;  // pixels: the parent's client area
  int barHeight = 1;              // pixels, as the form asks
  int width = 1;                  // pixels
  int height = 1;                 // pixels
  bool visible = false;
  bool stale = true;        // the back buffer does not show the current panels
  bool windowGone = false;  // destroyed with its parent; nothing left to free
};

StatusBarView::StatusBarView(::Display* display, int screen, Window parent, int parentWidth,
                             int parentHeight)
    : impl_(std::make_unique<Impl>(display, screen, parent, parentWidth, parentHeight)) {}

StatusBarView::~StatusBarView() = default;

Window StatusBarView::window() const { return impl_->window; }

void StatusBarView::SetLayout(const StatusBarLayout& layout) {
  Impl& d = *impl_;
  d.barHeight = layout.height;
  d.Place();
  if (layout.panels != d.panels) {
    d.panels = layout.panels;
    d.stale = true;
    d.Paint();
  }
  d.SetVisible(layout.visible);
}

void StatusBarView::ParentResized(int width, int height) {
  Impl& d = *impl_;
  d.parentWidth = width;
  d.parentHeight = height;
  d.Place();
}

void StatusBarView::HandleEvent(const XEvent& event) {
  Impl& d = *impl_;
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) d.Paint();
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == d.window) d.windowGone = true;
      break;
    default:
      break;
  }
}

}  // namespace platform
