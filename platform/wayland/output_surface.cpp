// One surface of a WaylandWindow (wayland_window.h's Surface) and its
// shell's side: made as an xdg_toplevel (full screen on its output when the
// window covers the screen) or, for the saver where the compositor offers
// wlr-layer-shell, a layer surface on the overlay layer; the shell's
// configures and closes, fractional-scale's preferred scale, the full-screen
// repair after an output went, and its end.
#include <wayland-client.h>

#include <algorithm>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/wayland/display.h"
#include "platform/wayland/layer_shell.h"
#include "platform/wayland/scale.h"
#include "platform/wayland/wayland_window.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace {

// --- xdg-shell listeners

WaylandWindow::Surface& SurfaceOf(void* data) {
  return *static_cast<WaylandWindow::Surface*>(data);
}

void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                         wl_array* states) {
  WaylandWindow::Surface& s = SurfaceOf(data);
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  const std::size_t count = states->size / sizeof *state;
  s.fullscreen = std::find(state, state + count, XDG_TOPLEVEL_STATE_FULLSCREEN) != state + count;
  // 0 x 0: the client chooses; kept until a size comes.
  if (width > 0 && height > 0) {
    s.width = width;
    s.height = height;
  }
}
void OnToplevelClose(void* data, xdg_toplevel*) {
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->CloseRequested(s);
}
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {OnToplevelConfigure, OnToplevelClose, OnToplevelBounds,
                                         OnToplevelCapabilities};

void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->Configured(s, s.width, s.height);
}
const xdg_surface_listener kSurface = {OnSurfaceConfigure};

#ifdef VELLUMRIG_LAYER_SHELL
void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                      std::uint32_t width, std::uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->LayerConfigured(s, static_cast<int>(width), static_cast<int>(height));
}
void OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->LayerClosed(s);
}
const zwlr_layer_surface_v1_listener kLayer = {OnLayerConfigure, OnLayerClosed};
#endif

void OnRepairDone(void* data, wl_callback*, std::uint32_t) {
  static_cast<WaylandWindow*>(data)->RepairDone();
}
const wl_callback_listener kRepair = {OnRepairDone};

void OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t numerator) {
  WaylandWindow::Surface& s = SurfaceOf(data);
  s.window->ScaleChanged(s, PreferredScale(numerator));
}
const wp_fractional_scale_v1_listener kFractional = {OnPreferredScale};

}  // namespace

void WaylandWindow::AddSurface(const WaylandOutput* output, int left, int top, int width,
                               int height) {
  WaylandDisplay& d = Compositor();
  auto s = std::make_unique<Surface>();
  s->window = this;
  s->output = output;
  s->left = left;
  s->top = top;
  s->width = width;
  s->height = height;
  s->surface = wl_compositor_create_surface(d.compositor());
  if (d.fractionalScale() != nullptr) {
    // Until the compositor says which scale it prefers, the output's.
    s->fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(d.fractionalScale(), s->surface);
    wp_fractional_scale_v1_add_listener(s->fractional, &kFractional, s.get());
  }
#ifdef VELLUMRIG_LAYER_SHELL
  if (saver_ && d.layerShell() != nullptr && output != nullptr) {
    s->layer =
        zwlr_layer_shell_v1_get_layer_surface(d.layerShell(), s->surface, output->output,
                                              ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vellumrig-saver");
    zwlr_layer_surface_v1_add_listener(s->layer, &kLayer, s.get());
    zwlr_layer_surface_v1_set_anchor(
        s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over the panels' zones too, not beside them.
    zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
    // 1: exclusive (a boolean before version 4, with the same effect).
    zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer, 1);
    wl_surface_commit(s->surface);
    surfaces_.push_back(std::move(s));
    return;
  }
#endif
  s->xdgSurface = xdg_wm_base_get_xdg_surface(d.wmBase(), s->surface);
  xdg_surface_add_listener(s->xdgSurface, &kSurface, s.get());
  s->toplevel = xdg_surface_get_toplevel(s->xdgSurface);
  xdg_toplevel_add_listener(s->toplevel, &kToplevel, s.get());
  xdg_toplevel_set_app_id(s->toplevel, saver_ ? "vellumrig-saver" : "vellumrig");
  xdg_toplevel_set_title(s->toplevel, form().Caption().c_str());
  if (output != nullptr) xdg_toplevel_set_fullscreen(s->toplevel, output->output);
  // The first commit, without a buffer, asks for the first configure.
  wl_surface_commit(s->surface);
  surfaces_.push_back(std::move(s));
}

void WaylandWindow::DropSurface(Surface& s) {
  DropEglSurface(s);
  if (s.frame != nullptr) wl_callback_destroy(s.frame);
  if (s.viewport != nullptr) wp_viewport_destroy(s.viewport);
  if (s.fractional != nullptr) wp_fractional_scale_v1_destroy(s.fractional);
  if (s.toplevel != nullptr) xdg_toplevel_destroy(s.toplevel);
#ifdef VELLUMRIG_LAYER_SHELL
  if (s.layer != nullptr) zwlr_layer_surface_v1_destroy(s.layer);
#endif
  s.layer = nullptr;
  if (s.xdgSurface != nullptr) xdg_surface_destroy(s.xdgSurface);
  if (s.surface != nullptr) {
    WaylandDisplay& d = Compositor();
    if (d.keyboardFocus() == s.surface) d.KeyboardFocus(nullptr);
    wl_surface_destroy(s.surface);
  }
  s.frame = nullptr;
  s.viewport = nullptr;
  s.fractional = nullptr;
  s.toplevel = nullptr;
  s.xdgSurface = nullptr;
  s.surface = nullptr;
  s.configured = false;
}

void WaylandWindow::Configured(Surface& s, int, int) {
  if (s.output != nullptr) {
    // Its output may have gone since the surface asked to cover it: mapped
    // now, the compositor would put it elsewhere.
    if (s.output->gone) return;
    if (repair_ != nullptr && s.configured && !s.fullscreen && s.toplevel != nullptr) {
      xdg_toplevel_set_fullscreen(s.toplevel, s.output->output);
    }
  }
  s.configured = true;
  FollowFrames();
  Layout(Resize::kIfChanged);
  Invalidate();
}

// Only while the compositor may still act on the dropped surface: a window
// moved off its output later (by the user, or by the compositor's rules)
// stays where it was put.
void WaylandWindow::RepairFullscreen() {
  for (auto& s : surfaces_) {
    if (s->output != nullptr && s->configured && !s->fullscreen && s->toplevel != nullptr) {
      xdg_toplevel_set_fullscreen(s->toplevel, s->output->output);
    }
  }
  if (repair_ != nullptr) wl_callback_destroy(repair_);
  repair_ = wl_display_sync(Compositor().display());
  wl_callback_add_listener(repair_, &kRepair, this);
}

void WaylandWindow::RepairDone() {
  wl_callback_destroy(repair_);
  repair_ = nullptr;
}

void WaylandWindow::LayerConfigured(Surface& s, int width, int height) {
  s.fullscreen = true;
  // 0: the surface's own choice, which anchoring to every edge leaves none.
  if (width > 0 && height > 0) {
    s.width = width;
    s.height = height;
  }
  Configured(s, s.width, s.height);
}

void WaylandWindow::LayerClosed(Surface& s) {
  s.configured = false;
  FollowFrames();
}

void WaylandWindow::ScaleChanged(Surface& s, double scale) {
  if (scale <= 0 || scale == s.preferred) return;
  s.preferred = scale;
  Layout(Resize::kIfChanged);
  Invalidate();
}

void WaylandWindow::CloseRequested(Surface& s) {
  WaylandEvent event{WaylandEvent::Kind::kClose};
  event.surface = s.surface;
  Compositor().events().push_back(event);
}

}  // namespace platform
