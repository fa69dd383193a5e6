/*
 * Turns wl_pointer's callbacks into WaylandEvents and, at the far end of the queue, hands those
 * events to a window. The callbacks keep focus, position and held buttons in the display's
 * WaylandPointerState and gather events there; EndFrame moves them to the display's queue when a
 * frame ends, or after each event where the pointer sends no frames. HandlePointer later maps a
 * queued event to client coordinates and delivers it by its kind.
 */
#include "platform/wayland/pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "platform/wayland/wayland_window.h"

namespace platform {
namespace {

WaylandDisplay& Of(void* data) { return *static_cast<WaylandDisplay*>(data); }

TShiftState ButtonBit(std::uint32_t button) {
  switch (button) {
    case BTN_LEFT:
      return ssLeft;
    case BTN_MIDDLE:
      return ssMiddle;
    case BTN_RIGHT:
      return ssRight;
    default:
      return 0;
  }
}

// A snapshot of the state at the moment of the call, so the order in the callers matters: they
// store a new position before it and change the button bits after it.
WaylandEvent PointerEvent(WaylandDisplay& d, WaylandEvent::Kind kind) {
  const WaylandPointerState& p = d.pointerState();
  WaylandEvent e{kind};
  e.surface = p.focus;
  e.x = p.x;
  e.y = p.y;
  e.shift = d.keymap().Shift() | p.buttons;
  return e;
}

// What the frame gathered goes to the loop's queue, the wheel last.
void EndFrame(WaylandDisplay& d) {
  WaylandPointerState& p = d.pointerState();
  for (const WaylandEvent& e : p.frame) d.events().push_back(e);
  p.frame.clear();
  if (!p.wheel.Empty()) {
    // All vertical scrolling of the frame becomes one event, with the position and buttons the
    // frame ended with. The sum is cleared even when it gives 0 units or no surface has the focus,
    // so nothing carries over into the next frame.
    WaylandEvent e = PointerEvent(d, WaylandEvent::Kind::kWheel);
    e.wheel = p.wheel.Units();
    p.wheel.Clear();
    if (e.wheel != 0 && e.surface != nullptr) d.events().push_back(e);
  }
}

// A pointer without frames (before version 5): each event is its own frame.
void EndUnframed(WaylandDisplay& d) {
  if (!d.pointerState().framed) EndFrame(d);
}

void OnEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
             wl_fixed_t y) {
  WaylandDisplay& d = Of(data);
  WaylandPointerState& p = d.pointerState();
  p.focus = surface;
  p.x = wl_fixed_to_double(x);
  p.y = wl_fixed_to_double(y);
  d.PointerEntered(serial);
  p.frame.push_back(PointerEvent(d, WaylandEvent::Kind::kEnter));
  EndUnframed(d);
}

void OnLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
  WaylandDisplay& d = Of(data);
  // What the frame holds happened over the surface the pointer left.
  EndFrame(d);
  // Only after EndFrame: its wheel event takes its surface from the focus and would be dropped
  // without one.
  d.pointerState().focus = nullptr;
  WaylandEvent e{WaylandEvent::Kind::kPointerLeave};
  e.surface = surface;
  // Straight to the queue, past the frame's list, so that it comes before an enter that follows in
  // the same frame.
  d.events().push_back(e);
}

void OnMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  WaylandDisplay& d = Of(data);
  WaylandPointerState& p = d.pointerState();
  p.x = wl_fixed_to_double(x);
  p.y = wl_fixed_to_double(y);
  // The position is kept even without a focus, but there is no surface to report it for.
  if (p.focus == nullptr) return;
  p.frame.push_back(PointerEvent(d, WaylandEvent::Kind::kMotion));
  EndUnframed(d);
}

void OnButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
              std::uint32_t state) {
  WaylandDisplay& d = Of(data);
  WaylandPointerState& p = d.pointerState();
  const TShiftState bit = ButtonBit(button);
  if (bit == 0) return;  // buttons beyond the three are not the form's
  const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  if (p.focus != nullptr) {
    WaylandEvent e = PointerEvent(d, WaylandEvent::Kind::kButton);
    e.button = bit == ssLeft ? mbLeft : bit == ssMiddle ? mbMiddle : mbRight;
    e.down = down;
    p.frame.push_back(e);
  }
  // Changed after the event was built, which therefore carries the state before it: a first left
  // press comes without ssLeft, its release with it. The bits follow the buttons without a focus
  // too, so a release there leaves none stuck.
  if (down) {
    p.buttons |= bit;
  } else {
    p.buttons &= static_cast<TShiftState>(~bit);
  }
  EndUnframed(d);
}

bool Vertical(std::uint32_t axis) { return axis == WL_POINTER_AXIS_VERTICAL_SCROLL; }

void OnAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
  WaylandDisplay& d = Of(data);
  if (!Vertical(axis)) return;
  d.pointerState().wheel.AddValue(wl_fixed_to_double(value));
  EndUnframed(d);
}

void OnFrame(void* data, wl_pointer*) { EndFrame(Of(data)); }

void OnAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}

// Needs no EndUnframed: wl_pointer has this event only from version 5 on, as it has frames, so a
// frame event ends the gathering.
void OnAxisDiscrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t steps) {
  if (Vertical(axis)) Of(data).pointerState().wheel.AddDiscrete(steps);
}

void OnAxisValue120(void* data, wl_pointer*, std::uint32_t axis, std::int32_t value120) {
  if (Vertical(axis)) Of(data).pointerState().wheel.AddValue120(value120);
}

const wl_pointer_listener kPointer = {OnEnter,        OnLeave,       OnMotion,     OnButton,
                                      OnAxis,         OnFrame,       OnAxisSource, OnAxisStop,
                                      OnAxisDiscrete, OnAxisValue120};

}  // namespace

const wl_pointer_listener& WaylandPointerListener() { return kPointer; }

void WaylandWindow::HandlePointer(const WaylandEvent& e) {
  int x = 0, y = 0;
  Area area = Area::kClient;
  // Nothing is delivered for a point that ToClient does not accept; otherwise it has filled in x,
  // y and area.
  if (!ToClient(e.surface, e.x, e.y, x, y, area)) return;
  switch (e.kind) {
    case WaylandEvent::Kind::kMotion:
      DeliverMotion(e.shift, x, y, area);
      break;
    case WaylandEvent::Kind::kButton:
      DeliverButton(e.button, e.down, e.shift, x, y, area);
      break;
    case WaylandEvent::Kind::kWheel:
      DeliverWheel(e.wheel, e.shift, x, y);
      break;
    // Enter events reach the queue too, but have nothing to deliver here.
    default:
      break;
  }
}

}  // namespace platform
