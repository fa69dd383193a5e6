// The one connection to the Wayland compositor: its globals, its outputs
// and their logical places (xdg-output), the seat's keyboard (keyboard.h,
// through WaylandKeymap) and pointer, and what the listeners heard, queued as
// window-system events for the loop to deliver.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/wayland/key_repeat.h"
#include "platform/wayland/keyboard.h"
#include "platform/wayland/keymap.h"

struct wl_compositor;
struct wl_display;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct wl_surface;
struct xdg_wm_base;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct zwlr_layer_shell_v1;

namespace platform {

struct WaylandPointerState;
class WaylandDisplay;

// One wl_output, with its place in the compositor's logical space.
struct WaylandOutput {
  std::uint32_t globalName = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  // Logical; from wl_output's geometry and current mode until xdg-output
  // tells the logical place.
  int x = 0, y = 0, width = 0, height = 0;
  bool placed = false;  // xdg-output told the place
  int scale = 1;        // wl_output's integer scale
  // Its current mode, pixels, and wl_output's transform of it (0..7): its
  // real pixels, whatever the scale says (OutputPixels); 0 until told.
  int modeWidth = 0, modeHeight = 0;
  std::int32_t transform = 0;
  // Its place is known (its first "done"): windows cover it from then on.
  bool ready = false;
  // Its global is gone: windows drop their surfaces on it, then the display
  // forgets it (SweepOutputs).
  bool gone = false;
  WaylandDisplay* display = nullptr;
};

// An event from the compositor, for the loop to deliver in order.
struct WaylandEvent {
  // kEnter: the pointer came over the surface, at x, y; kPointerLeave,
  // kKeyboardLeave: the pointer's or the keyboard's focus left the surface.
  // Only the saver's window heeds them.
  enum class Kind { kKey, kClose, kMotion, kButton, kWheel, kEnter, kPointerLeave, kKeyboardLeave };
  Kind kind;
  wl_surface* surface = nullptr;  // where it happened
  Word key = 0;
  TShiftState shift = 0;
  double x = 0, y = 0;  // the pointer's, surface-local
  TMouseButton button = mbLeft;
  bool down = false;
  int wheel = 0;  // wheel units, positive away from the user
};

class WaylandDisplay {
 public:
  // Connects to the compositor WAYLAND_DISPLAY (or WAYLAND_SOCKET) names,
  // when one is named: null when none is, when it cannot be reached, when
  // it does not answer within 2 s or the connection fails (said in a line),
  // or when it offers no xdg-shell. A termination signal while it waits
  // ends the program with status 0 (CatchTerminationSignals first).
  static std::unique_ptr<WaylandDisplay> Open();
  ~WaylandDisplay();
  WaylandDisplay(const WaylandDisplay&) = delete;
  WaylandDisplay& operator=(const WaylandDisplay&) = delete;

  wl_display* display() const { return display_; }
  wl_compositor* compositor() const { return compositor_; }
  xdg_wm_base* wmBase() const { return wmBase_; }
  // For the program's own widgets; null when the compositor offers none.
  wl_shm* shm() const { return shm_; }
  wl_subcompositor* subcompositor() const { return subcompositor_; }
  const std::vector<std::unique_ptr<WaylandOutput>>& outputs() const { return outputs_; }
  // The outputs' bounding box in logical coordinates (of those ready and not
  // gone); false, and 640 x 480 at 0,0, when there are none.
  bool Bounds(int& x, int& y, int& width, int& height) const;
  // Fractional scales need both; null when the compositor lacks either.
  wp_fractional_scale_manager_v1* fractionalScale() const {
    return viewporter_ != nullptr ? fractionalScale_ : nullptr;
  }
  wp_viewporter* viewporter() const { return viewporter_; }
  // wlr-layer-shell, for the saver; null when the compositor offers none or
  // the build had no protocol for it.
  zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
  // Whether an output came, went or changed (place, size, scale) since the
  // last call; the loop then lets every window follow, and sweeps.
  bool TakeOutputsChanged();
  // Forgets the outputs whose globals are gone, once no window uses them.
  void SweepOutputs();
  void OutputDone(WaylandOutput& output);
  const std::string& name() const { return name_; }

  // Sends what is buffered, reads what the compositor has sent (waiting up
  // to `timeoutMs` for it, -1 for ever, also waking on `otherFd` when it is
  // not -1) and runs the listeners. A lost connection ends the program with
  // one line.
  void Pump(int timeoutMs, int otherFd);
  // Pump without waiting, and without another descriptor.
  void PumpPending() { Pump(0, -1); }
  std::deque<WaylandEvent>& events() { return events_; }

  // The listeners' side.
  void AddGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t version);
  void RemoveGlobal(std::uint32_t name);
  void SeatCapabilities(std::uint32_t caps);
  WaylandKeymap& keymap() { return keymap_; }
  void PointerEntered(std::uint32_t serial);
  WaylandPointerState& pointerState() { return *pointerState_; }
  KeyRepeat& keyRepeat() { return keyRepeat_; }
  // The held key's repeat, queued as its key-down once due at `nowMs`.
  void QueueDueRepeat(std::int64_t nowMs);
  void KeyboardFocus(wl_surface* surface) { keyboardFocus_ = surface; }
  wl_surface* keyboardFocus() const { return keyboardFocus_; }

 private:
  WaylandDisplay() = default;
  [[noreturn]] void Lost() const;
  void PlaceOutput(WaylandOutput& output);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  zxdg_output_manager_v1* outputManager_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  bool outputsChanged_ = false;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_surface* keyboardFocus_ = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs_;
  std::deque<WaylandEvent> events_;
  WaylandKeymap keymap_;
  std::unique_ptr<WaylandPointerState> pointerState_;
  KeyRepeat keyRepeat_;
  std::string name_;
};

// The connection the backend was chosen for.
WaylandDisplay& Compositor();

}  // namespace platform
