/*
 * Turns X key events into virtual key codes, with one cached table per display connection. A table
 * has a row for each keycode and a column for each keyboard group, built from the server's XKB
 * symbols and key names. Keyboard changes only mark it stale, and the next VirtualKey call
 * rebuilds it, so a burst of changes costs one reload. HandleEvent therefore has to see those
 * events before later keys are looked up. Without a loaded table, keys go by the symbol Xlib
 * gives.
 */
#include "platform/x11/keyboard_map.h"

#include <X11/XKBlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "platform/xkb/virtual_keys.h"

namespace platform {
namespace {

std::map<::Display*, std::unique_ptr<KeyboardMap>>& Maps() {
  static std::map<::Display*, std::unique_ptr<KeyboardMap>> maps;
  return maps;
}

GroupOverflow OverflowOf(unsigned groupInfo) {
  switch (XkbOutOfRangeGroupAction(groupInfo)) {
    case XkbClampIntoRange:
      return GroupOverflow::kClamp;
    case XkbRedirectIntoRange:
      return GroupOverflow::kRedirect;
    default:
      return GroupOverflow::kWrap;
  }
}

}  // namespace

KeyboardMap& KeyboardOf(::Display* display) {
  std::unique_ptr<KeyboardMap>& map = Maps()[display];
  if (!map) map = std::make_unique<KeyboardMap>(display);
  return *map;
}

// Destroys the map, so references KeyboardOf returned for this display dangle. A later connection
// that gets the same address starts with a new map.
void ForgetKeyboardOf(::Display* display) { Maps().erase(display); }

KeyboardMap::KeyboardMap(::Display* display) : display_(display) {
  int opcode = 0, eventBase = 0, errorBase = 0;
  int major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) return;
  xkbEventType_ = eventBase;
  // Selected before the first load, so that no change can fall in between.
  const unsigned long events = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
  XkbSelectEvents(display, XkbUseCoreKbd, events, events);
  XkbSelectEventDetails(display, XkbUseCoreKbd, XkbNamesNotify, XkbKeyNamesMask, XkbKeyNamesMask);
}

void KeyboardMap::Load() {
  // Cleared even when loading fails: lookups then use the fallback until another keyboard change,
  // rather than asking the server at every key.
  stale_ = false;
  codes_.clear();
  if (xkbEventType_ < 0) return;
  XkbDescPtr xkb = XkbGetMap(display_, XkbKeySymsMask, XkbUseCoreKbd);
  if (xkb == nullptr) return;
  // Without names every key goes by its symbol, as on a server without XKB.
  const bool named = XkbGetNames(display_, XkbKeyNamesMask, xkb) == Success &&
                     xkb->names != nullptr && xkb->names->keys != nullptr;
  const int first = xkb->min_key_code;
  const int count = xkb->max_key_code - first + 1;
  std::array<std::vector<KeyInGroup>, kGroups> groups;
  for (int group = 0; group < kGroups; ++group) {
    groups[group].resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const KeyCode key = static_cast<KeyCode>(first + i);
      const unsigned groupInfo = XkbKeyGroupInfo(xkb, key);
      const int effective = EffectiveGroup(group, XkbKeyNumGroups(xkb, key), OverflowOf(groupInfo),
                                           XkbOutOfRangeGroupNumber(groupInfo));
      KeyInGroup& k = groups[group][static_cast<std::size_t>(i)];
      if (named) {
        const char* name = xkb->names->keys[key].name;
        // A name that fills all XkbKeyNameLength bytes has no terminating zero. The view points
        // into xkb, so it holds only until XkbFreeKeyboard below.
        k.name = std::string_view(name, strnlen(name, XkbKeyNameLength));
      }
      // Level 0 is the unshifted symbol; a negative effective group leaves the key without one.
      k.keysym = effective >= 0 ? XkbKeySymEntry(xkb, key, 0, effective) : 0;
    }
  }
  minKeycode_ = first;
  codes_.resize(static_cast<std::size_t>(count));
  for (int group = 0; group < kGroups; ++group) {
    // Judged on the whole group, so all its keys have to be gathered before the first is
    // translated.
    const bool latin = IsLatinLayout(groups[group]);
    for (int i = 0; i < count; ++i) {
      codes_[static_cast<std::size_t>(i)][group] =
          VirtualKeyOfKey(groups[group][static_cast<std::size_t>(i)], latin);
    }
  }
  XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
}

Word KeyboardMap::VirtualKey(const XKeyEvent& key) {
  if (stale_) Load();
  const int index = static_cast<int>(key.keycode) - minKeycode_;
  if (!codes_.empty()) {
    if (index < 0 || index >= static_cast<int>(codes_.size())) return 0;
    // The group sits in bits 13 and 14 of the state: 0x2000 picks column 1, whatever Shift is.
    return codes_[static_cast<std::size_t>(index)][XkbGroupForCoreState(key.state)];
  }
  XKeyEvent copy = key;
  return VirtualKeyOfKey(KeyInGroup{{}, XLookupKeysym(&copy, 0)}, true);
}

bool KeyboardMap::HandleEvent(const XEvent& event) {
  if (event.type == MappingNotify) {
    XMappingEvent mapping = event.xmapping;
    XRefreshKeyboardMapping(&mapping);
    if (mapping.request != MappingPointer) stale_ = true;
    return true;
  }
  if (xkbEventType_ < 0 || event.type != xkbEventType_) return false;
  static_assert(sizeof(XkbEvent) >= sizeof(XEvent), "XkbEvent holds any event");
  XkbEvent xkbEvent;
  std::memcpy(&xkbEvent, &event, sizeof event);
  if (xkbEvent.any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkbEvent.map);
  stale_ = true;
  return true;
}

}  // namespace platform
