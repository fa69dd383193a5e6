#include "platform/wayland/display.h"
#include "platform/wayland/layer_shell.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/posix/clock.h"
#include "platform/posix/signals.h"
#include "platform/report.h"
#include "platform/system.h"
#include "platform/wayland/pointer.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace {

WaylandDisplay* g_display = nullptr;

// Valid only for listeners registered with the WaylandDisplay itself; the output listeners carry a
// WaylandOutput and go through OutputOf.
WaylandDisplay& Of(void* data) { return *static_cast<WaylandDisplay*>(data); }

// --- registry

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  Of(data).AddGlobal(registry, name, interface, version);
}
void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) { Of(data).RemoveGlobal(name); }
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

// --- xdg_wm_base: answered at once, so a busy frame never looks like a hang.

void OnPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBase = {OnPing};

// --- outputs

WaylandOutput& OutputOf(void* data) { return *static_cast<WaylandOutput*>(data); }

void OnOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                      std::int32_t, std::int32_t, const char*, const char*,
                      std::int32_t transform) {
  WaylandOutput& o = OutputOf(data);
  o.transform = transform;
  if (!o.placed) {
    o.x = x;
    o.y = y;
  }
}
void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  WaylandOutput& o = OutputOf(data);
  o.modeWidth = width;
  o.modeHeight = height;
  if (!o.placed) {
    o.width = width;
    o.height = height;
  }
}
void OnOutputDone(void* data, wl_output*) {
  WaylandOutput& o = OutputOf(data);
  o.display->OutputDone(o);
}
void OnOutputScale(void* data, wl_output*, std::int32_t factor) {
  OutputOf(data).scale = std::max(factor, 1);
}
void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutput = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                    OnOutputScale,    OnOutputName, OnOutputDescription};

void OnLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  WaylandOutput& o = OutputOf(data);
  // Position and size arrive as separate events, and either one stops wl_output's values from
  // being taken. The "done" after them is what lets windows use the pair.
  o.placed = true;
  o.x = x;
  o.y = y;
}
void OnLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  WaylandOutput& o = OutputOf(data);
  o.placed = true;
  o.width = width;
  o.height = height;
}
void OnXdgOutputDone(void* data, zxdg_output_v1*) {
  WaylandOutput& o = OutputOf(data);
  o.display->OutputDone(o);
}
void OnXdgOutputName(void*, zxdg_output_v1*, const char*) {}
void OnXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutput = {OnLogicalPosition, OnLogicalSize, OnXdgOutputDone,
                                            OnXdgOutputName, OnXdgOutputDescription};

// --- seat

void OnSeatCapabilities(void* data, wl_seat*, std::uint32_t caps) {
  Of(data).SeatCapabilities(caps);
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat = {OnSeatCapabilities, OnSeatName};

// --- the start-up's round trips

// How long the compositor gets to answer each round trip of the start-up
// (ms). A compositor answers these at once; a socket that accepts (or
// merely listens: the kernel queues the connection) and never answers must
// not hold the program for ever.
constexpr int kAnswerMs = 2000;

void OnSyncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kSync = {OnSyncDone};

// A wl_display_roundtrip that waits at most kAnswerMs for the answer. A
// termination signal meanwhile ends the program with status 0, as it does
// once the window is up: nothing has been shown yet. False, with `why`
// set, when the compositor did not answer in time or the connection failed.
bool BoundedRoundtrip(wl_display* display, std::string& why) {
  bool done = false;
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kSync, &done);
  const std::uint64_t deadline = MonotonicMs() + kAnswerMs;
  // The library's own error where it has one (a protocol error: EPROTO).
  auto broken = [&why, display, sync](int error) {
    if (wl_display_get_error(display) != 0) error = wl_display_get_error(display);
    why = std::string("the connection failed (") + std::strerror(error) + ")";
    wl_callback_destroy(sync);
    return false;
  };
  while (!done) {
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return broken(errno);
    }
    if (done) {
      wl_display_cancel_read(display);
      break;
    }
    bool unsent = false;
    if (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) {
        const int error = errno;
        wl_display_cancel_read(display);
        return broken(error);
      }
      unsent = true;
    }
    const std::uint64_t now = MonotonicMs();
    if (now >= deadline) {
      wl_display_cancel_read(display);
      why = "it did not answer within " + std::to_string(kAnswerMs / 1000) + " s";
      wl_callback_destroy(sync);
      return false;
    }
    pollfd fds[2] = {
        {wl_display_get_fd(display), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0},
        {TerminationSignalFd(), POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(deadline - now));
    if (ready < 0 && errno != EINTR) {
      const int error = errno;
      wl_display_cancel_read(display);
      return broken(error);
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) std::exit(0);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
      if (wl_display_read_events(display) < 0) return broken(errno);
    } else {
      wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) return broken(errno);
  }
  wl_callback_destroy(sync);
  return true;
}

}  // namespace

// Dereferences without a check: usable only between a successful Open and the destruction of that
// display.
WaylandDisplay& Compositor() { return *g_display; }

std::unique_ptr<WaylandDisplay> WaylandDisplay::Open() {
  // As Xlib reads DISPLAY: only a compositor the environment names. (The
  // library would otherwise try "wayland-0" in the runtime directory, which
  // an X session may well have lying about.)
  const char* socket = std::getenv("WAYLAND_SOCKET");
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const bool named = (socket != nullptr && *socket != '\0') || (name != nullptr && *name != '\0');
  if (!named) return nullptr;
  std::unique_ptr<WaylandDisplay> d(new WaylandDisplay);
  d->pointerState_ = std::make_unique<WaylandPointerState>();
  d->name_ = name != nullptr && *name != '\0' ? name : "WAYLAND_SOCKET";
  d->display_ = wl_display_connect(nullptr);
  if (d->display_ == nullptr) return nullptr;
  d->registry_ = wl_display_get_registry(d->display_);
  wl_registry_add_listener(d->registry_, &kRegistry, d.get());
  // The globals, then what binding them brought (outputs' places, the
  // seat's capabilities), then the keymap that the capabilities brought.
  // A compositor that does not answer is left for X11, with a line: unlike
  // one that is not there, it is broken.
  for (int i = 0; i < 3; ++i) {
    std::string why;
    if (!BoundedRoundtrip(d->display_, why)) {
      NoteOnce("wayland", "cannot use the Wayland compositor " + d->name_ + ": " + why +
                              "; falling back to X11");
      return nullptr;
    }
  }
  if (d->wmBase_ == nullptr || d->compositor_ == nullptr) return nullptr;
  g_display = d.get();
  return d;
}

WaylandDisplay::~WaylandDisplay() {
  if (g_display == this) g_display = nullptr;
  if (display_ == nullptr) return;
  for (auto& o : outputs_) {
    if (o->xdgOutput != nullptr) zxdg_output_v1_destroy(o->xdgOutput);
    if (o->output != nullptr) wl_output_destroy(o->output);
  }
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (outputManager_ != nullptr) zxdg_output_manager_v1_destroy(outputManager_);
  if (fractionalScale_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalScale_);
  if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
#ifdef VELLUMRIG_LAYER_SHELL
  if (layerShell_ != nullptr) zwlr_layer_shell_v1_destroy(layerShell_);
#endif
  if (wmBase_ != nullptr) xdg_wm_base_destroy(wmBase_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

void WaylandDisplay::AddGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                               std::uint32_t version) {
  const std::string_view i(interface);
  if (i == wl_compositor_interface.name) {
    compositor_ = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
  } else if (i == xdg_wm_base_interface.name) {
    wmBase_ = static_cast<xdg_wm_base*>(
        wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min(version, 2u)));
    xdg_wm_base_add_listener(wmBase_, &kWmBase, this);
  } else if (i == wl_shm_interface.name) {
    shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (i == wl_subcompositor_interface.name) {
    subcompositor_ = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  } else if (i == zxdg_output_manager_v1_interface.name) {
    outputManager_ = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
    for (auto& o : outputs_) PlaceOutput(*o);
  } else if (i == wp_fractional_scale_manager_v1_interface.name) {
    fractionalScale_ = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (i == wp_viewporter_interface.name) {
    viewporter_ =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
#ifdef VELLUMRIG_LAYER_SHELL
  } else if (i == zwlr_layer_shell_v1_interface.name) {
    layerShell_ = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min(version, 4u)));
#endif
  } else if (i == wl_seat_interface.name && seat_ == nullptr) {
    seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 8u)));
    wl_seat_add_listener(seat_, &kSeat, this);
  } else if (i == wl_output_interface.name) {
    auto o = std::make_unique<WaylandOutput>();
    o->globalName = name;
    o->display = this;
    o->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    wl_output_add_listener(o->output, &kOutput, o.get());
    PlaceOutput(*o);
    outputs_.push_back(std::move(o));
  }
}

void WaylandDisplay::PlaceOutput(WaylandOutput& output) {
  // Makes the call harmless when repeated or when the manager has not been announced yet, so both
  // orders of arrival can use it.
  if (outputManager_ == nullptr || output.xdgOutput != nullptr) return;
  output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(outputManager_, output.output);
  zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutput, &output);
}

// An output's "done" ends a set of changes: wl_output's, or xdg-output's
// (before its version 3, which folds it into wl_output's). Until xdg-output
// has told the logical place, wl_output's is not the one to cover.
void WaylandDisplay::OutputDone(WaylandOutput& output) {
  if (output.gone || (outputManager_ != nullptr && !output.placed)) return;
  // Stays set from the first "done" on; later ones only raise the change flag again.
  output.ready = true;
  outputsChanged_ = true;
}

void WaylandDisplay::RemoveGlobal(std::uint32_t name) {
  for (auto& o : outputs_) {
    // Names of globals other than outputs match nothing here and are ignored. Records already gone
    // are passed over, as the compositor may reuse a name before the sweep.
    if (o->globalName != name || o->gone) continue;
    // The record stays (windows' surfaces point at it) until the loop has
    // let them go.
    if (o->xdgOutput != nullptr) zxdg_output_v1_destroy(o->xdgOutput);
    wl_output_destroy(o->output);
    o->xdgOutput = nullptr;
    o->output = nullptr;
    // Takes the output out of Bounds at once, while its record stays for the windows to let go of.
    o->gone = true;
    outputsChanged_ = true;
    return;
  }
}

bool WaylandDisplay::TakeOutputsChanged() {
  const bool changed = outputsChanged_;
  // Cleared before the windows respond, so a change heard while they do so is reported by the next
  // call.
  outputsChanged_ = false;
  return changed;
}

void WaylandDisplay::SweepOutputs() {
  // Frees the records, so the windows' OutputsChanged must have run first. No listener can reach
  // them any more: RemoveGlobal destroyed their protocol objects.
  outputs_.erase(std::remove_if(outputs_.begin(), outputs_.end(),
                                [](const std::unique_ptr<WaylandOutput>& o) { return o->gone; }),
                 outputs_.end());
}

void WaylandDisplay::SeatCapabilities(std::uint32_t caps) {
  const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  if (keyboard && keyboard_ == nullptr) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &WaylandKeyboardListener(), this);
  } else if (!keyboard && keyboard_ != nullptr) {
    wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
    keyboardFocus_ = nullptr;
    keyRepeat_.Stop();
  }
  const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
  if (pointer && pointer_ == nullptr) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &WaylandPointerListener(), this);
    pointerState_->pointer = pointer_;
    pointerState_->framed = wl_pointer_get_version(pointer_) >= WL_POINTER_FRAME_SINCE_VERSION;
  } else if (!pointer && pointer_ != nullptr) {
    wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    *pointerState_ = WaylandPointerState();
  }
}

void WaylandDisplay::PointerEntered(std::uint32_t serial) {
  // A null surface hides the cursor. The serial has to be that of the enter event, and the cursor
  // must be set anew after each enter.
  if (pointer_ != nullptr) wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
}

void WaylandDisplay::QueueDueRepeat(std::int64_t nowMs) {
  // Queues one repeat at most per call, however late the call is.
  if (!keyRepeat_.TakeDue(nowMs)) return;
  // The same key-down as the press, with the modifiers as they are now.
  WaylandEvent event{WaylandEvent::Kind::kKey};
  // The surface of the press, not the present focus.
  event.surface = keyRepeat_.surface();
  event.key = keymap_.VirtualKey(keyRepeat_.key());
  event.shift = keymap_.Shift();
  events_.push_back(event);
}

// Two outputs, 1920x1080 at 0,0 and 1280x1024 at 1920,0, give 0,0 and 3200x1080. The origin may be
// negative when an output lies left of or above 0,0.
bool WaylandDisplay::Bounds(int& x, int& y, int& width, int& height) const {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const auto& o : outputs_) {
    if (!o->ready || o->gone || o->width <= 0 || o->height <= 0) continue;
    left = std::min(left, o->x);
    top = std::min(top, o->y);
    right = std::max(right, o->x + o->width);
    bottom = std::max(bottom, o->y + o->height);
  }
  // True only when no output counted: the starting values are still in place, whereas one usable
  // output already makes left smaller than right.
  if (left > right) {
    x = y = 0;
    width = 640;
    height = 480;
    return false;
  }
  x = left;
  y = top;
  width = right - left;
  height = bottom - top;
  return true;
}

void WaylandDisplay::Lost() const {
  // One line, as for the X server's loss, and no exit handlers: the GL
  // driver's would talk to the connection that is gone.
  const std::string line =
      ProgramName() + ": lost the connection to the Wayland compositor " + name_ + "\n";
  // Anything still buffered for stderr goes out first, since the write below bypasses the buffer
  // and _exit would discard it.
  std::fflush(stderr);
  const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  _exit(1);
}

void WaylandDisplay::Pump(int timeoutMs, int otherFd) {
  // Reading may be prepared only while the queue is empty, so events already queued are dispatched
  // until it is. A successful prepare must then be matched by exactly one read or cancel on every
  // path below.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) Lost();
  }
  // What cannot be sent now (a full socket) goes on the next round.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    Lost();
  }
  // The other descriptor is only watched, never read here; whatever made it ready is left to the
  // caller.
  pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {otherFd, POLLIN, 0}};
  const int ready = poll(fds, otherFd >= 0 ? 2 : 1, timeoutMs);
  // An error or hang-up also leads to the read, so that a dead connection shows as a failure
  // there. A timeout, a wake by the other descriptor or a poll interrupted by a signal takes the
  // cancel instead, and Pump returns normally.
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
    if (wl_display_read_events(display_) < 0) Lost();
  } else {
    wl_display_cancel_read(display_);
  }
  // The read only puts events in the queue; this is where their listeners run.
  if (wl_display_dispatch_pending(display_) < 0) Lost();
}

}  // namespace platform
