// The keyboard as the Wayland backend reads it: the compositor's XKB keymap
// (libxkbcommon), every key's virtual-key code in each layout by the rules
// of platform/xkb/virtual_keys.h, the same as on X11.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/forms.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform {

class WaylandKeymap {
 public:
  WaylandKeymap();
  ~WaylandKeymap();
  WaylandKeymap(const WaylandKeymap&) = delete;
  WaylandKeymap& operator=(const WaylandKeymap&) = delete;

  // A keymap in XKB's text form (wl_keyboard.keymap); false when it cannot
  // be read, and keys then go by nothing until the next one.
  bool Load(const char* text);
  // wl_keyboard.modifiers.
  void UpdateModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                       std::uint32_t group);
  // The code of an evdev key code (wl_keyboard.key) in the current layout;
  // 0 for keys without one.
  Word VirtualKey(std::uint32_t evdevKey) const;
  // Whether the keymap says the key repeats while held.
  bool Repeats(std::uint32_t evdevKey) const;
  TShiftState Shift() const;

 private:
  void Clear();

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  std::uint32_t minKeycode_ = 0;
  // Codes by XKB keycode - minKeycode_, then layout.
  std::vector<std::vector<Word>> codes_;
};

}  // namespace platform
