/*
 * Turns the compositor's keymap text into a table of virtual-key codes and answers key lookups
 * from it. Load builds the table once for every key and layout; UpdateModifiers then keeps the XKB
 * state current, and that state picks the layout in VirtualKey and the modifiers in Shift. Until a
 * keymap has loaded, lookups return 0 or false.
 */
#include "platform/wayland/keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <string_view>

#include "platform/xkb/virtual_keys.h"

namespace platform {

WaylandKeymap::WaylandKeymap() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

WaylandKeymap::~WaylandKeymap() {
  Clear();
  if (context_ != nullptr) xkb_context_unref(context_);
}

// Runs before each load and on destruction. The pointers are nulled because a failed Load returns
// with them unset, and the other methods test them.
void WaylandKeymap::Clear() {
  if (state_ != nullptr) xkb_state_unref(state_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  state_ = nullptr;
  keymap_ = nullptr;
  codes_.clear();
}

bool WaylandKeymap::Load(const char* text) {
  Clear();
  if (context_ == nullptr) return false;
  keymap_ = xkb_keymap_new_from_string(context_, text, XKB_KEYMAP_FORMAT_TEXT_V1,
                                       XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap_ == nullptr) return false;
  state_ = xkb_state_new(keymap_);
  const xkb_keycode_t first = xkb_keymap_min_keycode(keymap_);
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap_);
  // Both ends are inclusive: key codes 8 to 255 make 248 rows.
  const std::size_t count = last >= first ? last - first + 1 : 0;
  minKeycode_ = first;
  codes_.assign(count, std::vector<Word>(layouts, 0));
  for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
    // xkbcommon applies each key's own rule for layouts beyond its groups
    // (wrap, clamp, redirect) when asked for a layout by number.
    std::vector<KeyInGroup> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
      const xkb_keycode_t key = first + static_cast<xkb_keycode_t>(i);
      const char* name = xkb_keymap_key_get_name(keymap_, key);
      if (name != nullptr) keys[i].name = std::string_view(name);
      const xkb_keysym_t* syms = nullptr;
      // Level 0 is the unshifted symbol, so a key's code does not depend on Shift. A key without
      // symbols counts as keysym 0.
      const int n = xkb_keymap_key_get_syms_by_level(keymap_, key, layout, 0, &syms);
      keys[i].keysym = n > 0 ? syms[0] : 0;
    }
    // This is judged over the whole layout, so all of its keys must be gathered before the first
    // one is given a code.
    const bool latin = IsLatinLayout(keys);
    for (std::size_t i = 0; i < count; ++i) codes_[i][layout] = VirtualKeyOfKey(keys[i], latin);
  }
  return true;
}

void WaylandKeymap::UpdateModifiers(std::uint32_t depressed, std::uint32_t latched,
                                    std::uint32_t locked, std::uint32_t group) {
  if (state_ != nullptr) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

Word WaylandKeymap::VirtualKey(std::uint32_t evdevKey) const {
  if (state_ == nullptr) return 0;
  // XKB key codes are the evdev codes plus 8.
  const xkb_keycode_t key = evdevKey + 8;
  // The lower bound is tested first because the subtraction is unsigned and would wrap. With a
  // minimum of 8, evdev key 30 is XKB key 38, row 30.
  if (key < minKeycode_ || key - minKeycode_ >= codes_.size()) return 0;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, key);
  const std::vector<Word>& codes = codes_[key - minKeycode_];
  // A key without a layout yields XKB_LAYOUT_INVALID, which this range check turns into 0.
  return layout < codes.size() ? codes[layout] : 0;
}

bool WaylandKeymap::Repeats(std::uint32_t evdevKey) const {
  return keymap_ != nullptr && xkb_keymap_key_repeats(keymap_, evdevKey + 8) != 0;
}

TShiftState WaylandKeymap::Shift() const {
  TShiftState s = 0;
  if (state_ == nullptr) return s;
  auto active = [this](const char* name) {
    // The call returns -1 for a modifier the keymap lacks, so only a positive result counts as
    // held.
    return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  if (active(XKB_MOD_NAME_SHIFT)) s |= ssShift;
  if (active(XKB_MOD_NAME_ALT)) s |= ssAlt;
  if (active(XKB_MOD_NAME_CTRL)) s |= ssCtrl;
  return s;
}

}  // namespace platform
