// The seat's keyboard: wl_keyboard's listener, which loads the compositor's
// keymap into WaylandKeymap (keymap.h), follows the focus, starts and stops
// the key repeat (key_repeat.h) and queues each key pressed as a
// WaylandEvent with the shift state of the moment.
#include "platform/wayland/keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "platform/posix/clock.h"
#include "platform/wayland/display.h"

namespace platform {
namespace {

WaylandDisplay& Of(void* data) { return *static_cast<WaylandDisplay*>(data); }

void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      // The text ends with a NUL within `size`.
      Of(data).keymap().Load(static_cast<const char*>(text));
      Of(data).keyRepeat().Stop();
      munmap(text, size);
    }
  }
  close(fd);
}
void OnKeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
  Of(data).KeyboardFocus(surface);
}
void OnKeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface) {
  // A leave that comes after the enter of another surface (the one left was
  // destroyed with its output) keeps the new focus.
  WaylandDisplay& d = Of(data);
  if (d.keyboardFocus() == surface) d.KeyboardFocus(nullptr);
  d.keyRepeat().Stop();
  WaylandEvent event{WaylandEvent::Kind::kKeyboardLeave};
  event.surface = surface;
  d.events().push_back(event);
}
void OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
           std::uint32_t state) {
  WaylandDisplay& d = Of(data);
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
    d.keyRepeat().Released(key);
    return;
  }
  d.keyRepeat().Pressed(key, d.keymap().Repeats(key), d.keyboardFocus(),
                        static_cast<std::int64_t>(MonotonicMs()));
  WaylandEvent event{WaylandEvent::Kind::kKey};
  event.surface = d.keyboardFocus();
  event.key = d.keymap().VirtualKey(key);
  event.shift = d.keymap().Shift();
  d.events().push_back(event);
}
void OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                 std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
  Of(data).keymap().UpdateModifiers(depressed, latched, locked, group);
}
void OnRepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  Of(data).keyRepeat().SetRate(rate, delay);
}
const wl_keyboard_listener kKeyboard = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                        OnKey,    OnModifiers,     OnRepeatInfo};

}  // namespace

const wl_keyboard_listener& WaylandKeyboardListener() { return kKeyboard; }

}  // namespace platform
