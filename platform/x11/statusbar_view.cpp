#include "platform/x11/statusbar_view.h"

#include <X11/Xutil.h>

#include <algorithm>

#include "platform/x11/xft_text.h"

namespace platform {
namespace {

// Classic desktop status bar colours, 0xRRGGBB, in the order WidgetColors
// holds them.
enum Colour : std::size_t { kFace, kShadow, kHighlight, kText };
constexpr std::uint32_t kFaceRgb = 0xF0F0F0;
constexpr std::uint32_t kShadowRgb = 0xA0A0A0;
constexpr std::uint32_t kHighlightRgb = 0xFFFFFF;
constexpr std::uint32_t kTextRgb = 0x000000;

constexpr int kTopMargin = 2;    // pixels of bar face above the panels
constexpr int kPanelGap = 2;     // pixels between one panel's frame and the next
constexpr int kTextPadding = 3;  // pixels between a panel's left border and its text
// The text's size: 9 points at 96 DPI. It is given in pixels because the bar
// keeps its height on every screen; a size in points would grow with the DPI
// and no longer fit.
constexpr int kFontPixels = 12;

bool SamePanels(const std::vector<PanelView>& a, const std::vector<PanelView>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const PanelView& x, const PanelView& y) {
                      return x.width == y.width && x.text == y.text;
                    });
}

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
  Impl(::Display* display, int screen, Window parent)
      : display(display),
        screen(screen),
        colors(display, screen, {kFaceRgb, kShadowRgb, kHighlightRgb, kTextRgb}),
        window(CreateBarWindow(display, screen, parent, colors[kFace].pixel)),
        buffer(display, screen, window) {}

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
    const int rows = std::max(height - kTopMargin - 2, 1);
    if (rows == fontRows) return;
    if (font) XftFontClose(display, font);
    font = OpenFontFitting(display, screen, kFontPixels, rows);
    fontRows = rows;
  }

  void Render() {
    FitFont();
    buffer.Fill(colors[kFace], 0, 0, width, height);
    const int top = kTopMargin;
    const int panelHeight = height - top;
    const int lineHeight = FontLineHeight(font);
    const int baseline = top + (panelHeight - lineHeight) / 2 + (font ? font->ascent : 0);
    int left = 0;
    for (std::size_t i = 0; i < panels.size() && left < width; ++i) {
      const bool last = i + 1 == panels.size();
      const int right = last ? width : left + std::max(panels[i].width, 0);
      const int frameWidth = last ? right - left : right - left - kPanelGap;
      if (frameWidth >= 2 && panelHeight >= 2) {
        buffer.Bevel(left, top, frameWidth, panelHeight, colors[kShadow], colors[kHighlight]);
        XRectangle inside;
        inside.x = static_cast<short>(left + 1);
        inside.y = static_cast<short>(top + 1);
        inside.width = static_cast<unsigned short>(frameWidth - 2);
        inside.height = static_cast<unsigned short>(panelHeight - 2);
        DrawTextClipped(buffer.draw(), colors[kText], font, left + 1 + kTextPadding, baseline,
                        panels[i].text, inside);
      }
      left = right;
    }
  }

  ::Display* display;
  int screen;
  WidgetColors colors;
  Window window;
  XftFont* font = nullptr;
  int fontRows = 0;  // pixels: the inner panel height that `font` was chosen for
  BackBuffer buffer;
  std::vector<PanelView> panels;
  int width = 1;   // pixels
  int height = 1;  // pixels
  bool visible = false;
  bool stale = true;        // the back buffer does not show the current panels
  bool windowGone = false;  // destroyed with its parent; nothing left to free
};

StatusBarView::StatusBarView(::Display* display, int screen, Window parent)
    : impl_(std::make_unique<Impl>(display, screen, parent)) {}

StatusBarView::~StatusBarView() = default;

Window StatusBarView::window() const { return impl_->window; }

void StatusBarView::Place(int parentWidth, int parentHeight, int height) {
  Impl& d = *impl_;
  const int width = std::max(parentWidth, 1);
  height = std::max(height, 1);
  if (d.windowGone) return;
  XMoveResizeWindow(d.display, d.window, 0, parentHeight - height, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  if (width == d.width && height == d.height) return;
  d.width = width;
  d.height = height;
  d.Paint();
}

void StatusBarView::SetVisible(bool visible) {
  Impl& d = *impl_;
  if (visible == d.visible || d.windowGone) return;
  d.visible = visible;
  if (visible) {
    XMapRaised(d.display, d.window);
    d.Paint();
  } else {
    XUnmapWindow(d.display, d.window);
  }
}

void StatusBarView::SetPanels(const std::vector<PanelView>& panels) {
  Impl& d = *impl_;
  if (SamePanels(panels, d.panels)) return;
  d.panels = panels;
  d.stale = true;
  d.Paint();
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
