// WaylandWindow (wayland_window.h): its surfaces following the outputs, the
// client area's layout and scales over them, the mapping of their points,
// the status bar on them, the pace of paints, and the saver's end. Each
// surface's shell side is in output_surface.cpp, the window's GL in egl.cpp.
#include "platform/wayland/wayland_window.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/posix/clock.h"
#include "platform/wayland/display.h"
#include "platform/wayland/egl.h"
#include "platform/wayland/pointer.h"
#include "platform/wayland/scale.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace {

void OnFocusChecked(void* data, wl_callback*, std::uint32_t) {
  static_cast<WaylandWindow*>(data)->FocusChecked();
}
const wl_callback_listener kFocusCheck = {OnFocusChecked};

}  // namespace

WaylandWindow::WaylandWindow(TForm& form) : FormWindow(form), saver_(TakeOwnSaverWindow()) {
  if (TStatusBar* bar = form.FindStatusBar()) {
    statusBar_ = std::make_unique<WaylandStatusBar>();
    bar->SetPeer(this);
  }
}

WaylandWindow::~WaylandWindow() {
  // The bar's subsurfaces before the surfaces they lie on.
  statusBar_.reset();
  for (auto& s : surfaces_) DropSurface(*s);
  if (repair_ != nullptr) wl_callback_destroy(repair_);
  if (focusCheck_ != nullptr) wl_callback_destroy(focusCheck_);
  if (CurrentGlContext() != nullptr) DropFramebuffer();
}

bool WaylandWindow::CoversScreen() const {
  return saver_ || (form().WindowState() == wsMaximized && form().BorderStyle() == bsNone);
}

// One configured surface is enough. NeedsPaint relies on this, so nothing is painted before the
// compositor has answered.
bool WaylandWindow::Showing() const {
  for (const auto& s : surfaces_) {
    if (s->configured) return true;
  }
  return false;
}

bool WaylandWindow::Owns(wl_surface* surface) const {
  for (const auto& s : surfaces_) {
    if (s->surface == surface) return true;
  }
  return statusBar_ != nullptr && statusBar_->Owns(surface);
}

bool WaylandWindow::BoxParent(wl_surface* focus, wl_surface*& parent, Rect& area) const {
  const Surface* chosen = nullptr;
  for (const auto& s : surfaces_) {
    if (!s->configured) continue;
    if (chosen == nullptr || s->surface == focus) chosen = s.get();
    if (s->surface == focus) break;
  }
  if (chosen == nullptr) return false;
  parent = chosen->surface;
  area = Rect{0, 0, chosen->width, chosen->height};
  return true;
}

void WaylandWindow::SyncStatusBar() {
  if (statusBar_ == nullptr) return;
  std::vector<WaylandStatusBar::Parent> parents;
  for (const auto& s : surfaces_) {
    parents.push_back(WaylandStatusBar::Parent{
        s->surface, Rect{s->logicalLeft, s->logicalTop, s->width, s->height}, s->configured});
  }
  // 19 logical pixels tall, whatever the scale: in logical coordinates.
  int width = logicalWidth_, height = logicalHeight_;
  if (width <= 0 || height <= 0) {
    width = static_cast<int>(form().ClientWidth() / scaleX_);
    height = static_cast<int>(form().ClientHeight() / scaleY_);
  }
  statusBar_->Sync(width, height, parents);
}

void WaylandWindow::StatusBarChanged(const StatusBarLayout& layout) {
  if (statusBar_ == nullptr) return;
  statusBar_->SetLayout(layout);
  SyncStatusBar();
}

void WaylandWindow::Show() {
  if (shown_) return;
  shown_ = true;
  NoteShown(MonotonicMs());
  WaylandDisplay& d = Compositor();
  if (CoversScreen()) {
    // One on every output whose place is known; none when there is no
    // output yet (OutputsChanged adds them as they come).
    for (const auto& o : d.outputs()) {
      if (!o->ready || o->gone || o->width <= 0 || o->height <= 0) continue;
      AddSurface(o.get(), 0, 0, o->width, o->height);
    }
  } else {
    AddSurface(nullptr, 0, 0, form().ClientWidth(), form().ClientHeight());
  }
  // The resize that showing raises reaches the form before any paint.
  Layout(Resize::kAlways);
  wl_display_flush(d.display());
}

void WaylandWindow::OutputsChanged() {
  if (!shown_ || !CoversScreen()) return;
  WaylandDisplay& d = Compositor();
  bool dropped = false;
  for (auto it = surfaces_.begin(); it != surfaces_.end();) {
    if ((*it)->output != nullptr && (*it)->output->gone) {
      dropped = dropped || (*it)->configured;
      DropSurface(**it);
      it = surfaces_.erase(it);
    } else {
      ++it;
    }
  }
  FollowFrames();
  if (dropped) RepairFullscreen();
  for (const auto& o : d.outputs()) {
    if (!o->ready || o->gone || o->width <= 0 || o->height <= 0) continue;
    const bool covered = std::any_of(surfaces_.begin(), surfaces_.end(),
                                     [&o](const auto& s) { return s->output == o.get(); });
    if (!covered) AddSurface(o.get(), 0, 0, o->width, o->height);
  }
  Layout(Resize::kIfChanged);
  SyncStatusBar();
  Invalidate();
  wl_display_flush(d.display());
}

void WaylandWindow::Layout(Resize resize) {
  WaylandDisplay& d = Compositor();
  int x = 0, y = 0, width = form().ClientWidth(), height = form().ClientHeight();
  if (CoversScreen()) {
    // With no output, the last size stays (unless showing asks for one).
    if (!d.Bounds(x, y, width, height) || surfaces_.empty()) {
      if (resize == Resize::kAlways) DeliverResize(width, height);
      return;
    }
  } else if (!surfaces_.empty()) {
    // A window that does not cover the screen takes the size it is given.
    width = surfaces_.front()->width;
    height = surfaces_.front()->height;
  }
  int largestWidth = 0, largestHeight = 0;
  GlLargest(largestWidth, largestHeight);
  double scaleX = 0, scaleY = 0;
  for (auto& s : surfaces_) {
    const WaylandOutput* o = s->output;
    BufferInput in;
    in.width = std::max(s->width, 1);
    in.height = std::max(s->height, 1);
    if (o != nullptr) {
      in.logicalWidth = o->width;
      in.logicalHeight = o->height;
      OutputPixels(o->modeWidth, o->modeHeight, o->transform, in.pixelWidth, in.pixelHeight);
      in.wholeScale = o->scale;
    }
    in.preferred = d.fractionalScale() != nullptr ? s->preferred : 0;
    in.viewporter = d.viewporter() != nullptr;
    in.largestWidth = largestWidth;
    in.largestHeight = largestHeight;
    const BufferPlan plan = PlanBuffer(in);
    if (plan.viewport) {
      if (s->viewport == nullptr)
        s->viewport = wp_viewporter_get_viewport(d.viewporter(), s->surface);
      if (s->viewportWidth != in.width || s->viewportHeight != in.height) {
        wp_viewport_set_destination(s->viewport, in.width, in.height);
        s->viewportWidth = in.width;
        s->viewportHeight = in.height;
      }
    } else if (s->viewport != nullptr && s->viewportWidth != -1) {
      wp_viewport_set_destination(s->viewport, -1, -1);
      s->viewportWidth = s->viewportHeight = -1;
    }
    if (plan.bufferScale != s->bufferScale) {
      wl_surface_set_buffer_scale(s->surface, plan.bufferScale);
      s->bufferScale = plan.bufferScale;
    }
    if (plan.width != s->bufferWidth || plan.height != s->bufferHeight) {
      s->bufferWidth = plan.width;
      s->bufferHeight = plan.height;
      if (s->eglWindow != nullptr)
        wl_egl_window_resize(s->eglWindow, plan.width, plan.height, 0, 0);
    }
    // The scale the surface shows, GL's limit aside: a buffer scaled down
    // to fit would otherwise make the whole picture smaller.
    const BufferPlan unlimited = [&in] {
      BufferInput any = in;
      any.largestWidth = any.largestHeight = INT_MAX;
      return PlanBuffer(any);
    }();
    s->scaleX = static_cast<double>(unlimited.width) / in.width;
    s->scaleY = static_cast<double>(unlimited.height) / in.height;
    // The widgets' subsurfaces take whole buffer scales: the preferred
    // scale, or the output's, is the one they round up.
    s->scale = in.preferred > 0 ? in.preferred : std::max(in.wholeScale, 1);
    scaleX = std::max(scaleX, s->scaleX);
    scaleY = std::max(scaleY, s->scaleY);
  }
  ClientScale(width, height, largestWidth, largestHeight, scaleX, scaleY);
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  for (auto& s : surfaces_) {
    const WaylandOutput* o = s->output;
    // An output's part is its logical rectangle, whatever size its surface
    // was last given: the parts tile the client area.
    const Rect part = o != nullptr
                          ? ClientPart(o->x - x, o->y - y, o->width, o->height, scaleX, scaleY)
                          : ClientPart(0, 0, width, height, scaleX, scaleY);
    s->left = part.x;
    s->top = part.y;
    s->logicalLeft = o != nullptr ? o->x - x : 0;
    s->logicalTop = o != nullptr ? o->y - y : 0;
    s->partWidth = part.width;
    s->partHeight = part.height;
  }
  logicalWidth_ = width;
  logicalHeight_ = height;
  const int clientWidth = ScaleLength(width, scaleX);
  const int clientHeight = ScaleLength(height, scaleY);
  if (resize == Resize::kAlways || clientWidth != form().ClientWidth() ||
      clientHeight != form().ClientHeight()) {
    DeliverResize(clientWidth, clientHeight);
  }
  SyncStatusBar();
}

WaylandWindow* WaylandWindow::Saver() {
  for (FormWindow* w : FormWindow::Windows()) {
    if (Of(w)->saver_) return Of(w);
  }
  return nullptr;
}

bool WaylandWindow::SaverInput(const WaylandEvent& e) {
  using Kind = WaylandEvent::Kind;
  if (e.kind == Kind::kKey) return true;
  if (e.kind == Kind::kKeyboardLeave || e.kind == Kind::kPointerLeave) {
    // Only where it can be above a locker: a toplevel is below one anyway.
    const bool layered = std::any_of(surfaces_.begin(), surfaces_.end(),
                                     [](const auto& s) { return s->layer != nullptr; });
    if (layered && e.surface != nullptr && Owns(e.surface)) {
      (e.kind == Kind::kKeyboardLeave ? keyboardLeft_ : pointerLeft_) = true;
      // The focus may be moving to another of its surfaces: what the
      // compositor sent with the leave is read before the round trip's end.
      if (focusCheck_ != nullptr) wl_callback_destroy(focusCheck_);
      focusCheck_ = wl_display_sync(Compositor().display());
      wl_callback_add_listener(focusCheck_, &kFocusCheck, this);
    }
    return false;
  }
  const Surface* on = nullptr;
  for (const auto& s : surfaces_) {
    if (s->surface == e.surface) on = s.get();
  }
  if (on == nullptr) return false;
  if (e.kind == Kind::kButton) return e.down;
  if (e.kind == Kind::kWheel) return e.wheel != 0;
  if (e.kind != Kind::kMotion && e.kind != Kind::kEnter) return false;
  const double x = on->logicalLeft + e.x, y = on->logicalTop + e.y;
  if (!pointerSeen_) {
    pointerSeen_ = true;
    pointerX_ = x;
    pointerY_ = y;
    return false;
  }
  return std::fabs(x - pointerX_) > kSaverSlackPx || std::fabs(y - pointerY_) > kSaverSlackPx;
}

void WaylandWindow::FocusChecked() {
  wl_callback_destroy(focusCheck_);
  focusCheck_ = nullptr;
  WaylandDisplay& d = Compositor();
  const auto ours = [this](wl_surface* focus) { return focus != nullptr && Owns(focus); };
  if ((keyboardLeft_ && !ours(d.keyboardFocus())) ||
      (pointerLeft_ && !ours(d.pointerState().focus))) {
    focusLost_ = true;
  }
  keyboardLeft_ = pointerLeft_ = false;
}

std::vector<SaverViewport> WaylandWindow::Viewports(int width, int height) const {
  std::vector<SaverViewport> views;
  for (const auto& s : surfaces_) {
    if (s->partWidth <= 0 || s->partHeight <= 0) continue;
    // GL's rows go bottom up.
    views.push_back(
        SaverViewport{s->left, height - (s->top + s->partHeight), s->partWidth, s->partHeight});
  }
  if (views.empty()) views.push_back(SaverViewport{0, 0, width, height});
  return views;
}

bool WaylandWindow::ToClient(wl_surface* surface, double x, double y, int& clientX, int& clientY,
                             Area& area) const {
  int barX = 0, barY = 0;
  if (statusBar_ != nullptr && statusBar_->ClientPoint(surface, x, y, barX, barY)) {
    // The bar lays itself out in logical pixels.
    clientX = static_cast<int>(barX * scaleX_);
    clientY = static_cast<int>(barY * scaleY_);
    area = Area::kStatusBar;
    return true;
  }
  for (const auto& s : surfaces_) {
    if (s->surface != surface) continue;
    SurfaceToClient(Rect{s->left, s->top, s->partWidth, s->partHeight}, scaleX_, scaleY_, x, y,
                    clientX, clientY);
    area = Area::kClient;
    return true;
  }
  return false;
}

// The surface's own scale, which can be smaller than Scale().
double WaylandWindow::ScaleOf(const wl_surface* surface) const {
  for (const auto& s : surfaces_) {
    if (s->surface == surface) return s->scale;
  }
  return 1;
}

void WaylandWindow::CaptionChanged() {
  for (auto& s : surfaces_) {
    if (s->toplevel != nullptr) xdg_toplevel_set_title(s->toplevel, form().Caption().c_str());
  }
}

void WaylandWindow::Paint() { DeliverPaint(); }

void WaylandWindow::FrameDone(Surface& s) {
  wl_callback_destroy(s.frame);
  s.frame = nullptr;
  FollowFrames();
}

void WaylandWindow::FollowFrames() {
  NoteFrameWanted(std::any_of(surfaces_.begin(), surfaces_.end(),
                              [](const auto& s) { return s->configured && s->frame == nullptr; }));
}

void WaylandWindow::ClientSizeChanged(int, int) {
  // Without a current context there is nothing to resize; GlMakeCurrent then sizes the frame
  // buffer when it is called.
  if (CurrentGlContext() != nullptr) EnsureFramebuffer();
  SyncStatusBar();
}

}  // namespace platform
