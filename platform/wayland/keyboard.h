// The seat's keyboard: its keymap, focus, key repeat and keys, queued as
// WaylandEvents (keyboard.cpp).
#pragma once

struct wl_keyboard_listener;

namespace platform {

// The listener; its data is the WaylandDisplay.
const wl_keyboard_listener& WaylandKeyboardListener();

}  // namespace platform
