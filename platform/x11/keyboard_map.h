// The keyboard as the layer reads it: every key's virtual-key code in each
// keyboard group (layout), worked out from the server's XKB keymap by the
// rules of platform/xkb/virtual_keys.h, and worked out again whenever the keymap
// changes.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <vector>

#include "platform/forms.h"

namespace platform {

class KeyboardMap {
 public:
  explicit KeyboardMap(::Display* display);
  KeyboardMap(const KeyboardMap&) = delete;
  KeyboardMap& operator=(const KeyboardMap&) = delete;

  // The virtual-key code of a key event, in the group its state names, so
  // that a group switch counts from the first key after it.
  Word VirtualKey(const XKeyEvent& key);
  // Takes note of the events that announce a new keymap (XKB's new-keyboard,
  // map and key-name notifications, the core MappingNotify); true when
  // `event` was one of them.
  bool HandleEvent(const XEvent& event);

 private:
  static constexpr int kGroups = 4;  // XKB's most
  void Load();

  ::Display* display_;
  int xkbEventType_ = -1;  // -1: the server has no XKB, keys go by core keysyms
  bool stale_ = true;
  int minKeycode_ = 0;
  // Codes by keycode - minKeycode_, then keyboard group.
  std::vector<std::array<Word, kGroups>> codes_;
};

// The map of a display connection, made on first use.
KeyboardMap& KeyboardOf(::Display* display);
// Drops the map of a connection about to close: a later connection may get
// the same address.
void ForgetKeyboardOf(::Display* display);

}  // namespace platform
