// The seat's pointer: hidden over every surface of the program (a null
// cursor on each enter), its motion, buttons and wheel queued as
// WaylandEvents a wl_pointer.frame at a time, with the held buttons and the
// keyboard's modifiers as the shift state, as X11 reports them (the state
// before the event).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/forms.h"
#include "platform/wayland/display.h"
#include "platform/wayland/wheel.h"

struct wl_pointer;
struct wl_pointer_listener;
struct wl_surface;

namespace platform {

struct WaylandPointerState {
  wl_pointer* pointer = nullptr;
  bool framed = false;              // the pointer sends frames (version 5 on)
  wl_surface* focus = nullptr;      // the surface the pointer is over
  double x = 0, y = 0;              // where on it, surface-local
  TShiftState buttons = 0;          // ssLeft, ssMiddle, ssRight held
  std::vector<WaylandEvent> frame;  // motion and buttons of this frame
  WheelFrame wheel;
};

// The listener; its data is the WaylandDisplay.
const wl_pointer_listener& WaylandPointerListener();

}  // namespace platform
