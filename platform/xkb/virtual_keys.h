// Virtual-key codes of keysyms and of keys by their XKB names: the tables
// and the rules that make a hot key the same physical key on every layout.
// Not X11's alone: Wayland's xkbcommon uses the same keysym values and the
// same key names, so the X11 backend and a Wayland backend share this. Pure
// functions, so that the tables can be checked without a display.
#pragma once

#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform {

// Virtual-key code of a keysym as such: letters give their upper-case
// code in either case, keypad keysyms (KP_1 with Num Lock on, KP_End with it
// off) the keypad's own codes. 0 for keysyms that have no code.
Word VirtualKeyFromKeysym(unsigned long keysym);

// One key as a keyboard group (an XKB layout) has it.
struct KeyInGroup {
  // The key's XKB name, which says where it sits: "AE01" is the main row's
  // 1, "AC06" the key that gives H on a US keyboard, "KP1" the keypad's 1.
  // Empty when the server names no keys.
  std::string_view name;
  // What the key gives at its first shift level in the group; 0 for nothing.
  unsigned long keysym = 0;
};

// Whether a group is a Latin layout: most of the 26 keys that carry letters
// on the US reference layout give Latin letters in it. Cyrillic, Greek or
// Hebrew layouts are not; QWERTZ, AZERTY and Dvorak are.
bool IsLatinLayout(const std::vector<KeyInGroup>& keys);

// Virtual-key code of a key in a group, so that a hot key is the same
// physical key on every layout:
// - keypad keys have the keypad's codes, whatever Num Lock says;
// - the main row's digit keys give '0'..'9' on every layout, also where the
//   layout puts other symbols on their first level (AZERTY's ampersand,
//   eacute, ...; Czech's plus, ecaron, ...);
// - on a Latin layout every other key gives the code of its first-level
//   symbol, so letters follow the layout (Dvorak's H is where Dvorak has it);
// - on a non-Latin layout a key that the US reference layout has a letter or
//   punctuation on gives the code of that (the Russian ER key, where US has
//   H, gives 'H'); keys that are alike everywhere (Esc, Space, arrows,
//   function keys) give the code of their symbol.
// Shift levels play no part, so Shift+1 gives '1'. 0 for keys without a code.
// Without a name only the symbol counts.
Word VirtualKeyOfKey(const KeyInGroup& key, bool latinLayout);

// What a key with symbols in `keyGroups` groups does while the keyboard is in
// a group beyond them, as the key's XKB group information says.
enum class GroupOverflow { kWrap, kClamp, kRedirect };

// The group (0-based) whose symbols a key shows while the keyboard is in
// `group` (0..3); `redirect` is the key's redirect target for kRedirect. -1
// when the key has no symbols at all.
int EffectiveGroup(int group, int keyGroups, GroupOverflow overflow, int redirect);

}  // namespace platform
