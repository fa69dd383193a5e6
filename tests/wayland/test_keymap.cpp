// The Wayland backend's keyboard: keymaps as a compositor sends them (XKB's
// text form, here compiled by xkbcommon from the usual rules and layouts),
// read into virtual-key codes by evdev key code, layout and modifiers.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/wayland/keymap.h"

namespace platform {
namespace {

// The keymap a compositor would send for `layout` (and `variant`): evdev
// rules, a pc105 keyboard.
std::string KeymapText(const char* layout, const char* variant = "") {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names = {"evdev", "pc105", layout, variant, ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  std::string text;
  if (keymap != nullptr) {
    char* s = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    text = s;
    free(s);
    xkb_keymap_unref(keymap);
  }
  xkb_context_unref(context);
  return text;
}

// Evdev key codes (wl_keyboard.key) of the keys the cases press.
constexpr std::uint32_t kEsc = 1, kAE01 = 2, kAD01 = 16, kAD05 = 20, kAD06 = 21, kAC06 = 35,
                        kAC07 = 36, kAB01 = 44, kLeftShift = 42, kF1 = 59, kKP1 = 79;

struct KeyCase {
  const char* layout;
  const char* variant;
  std::uint32_t key;
  Word expected;
};

TEST(WaylandKeymap, HotKeysAreTheSamePhysicalKeysOnEveryLayout) {
  const KeyCase cases[] = {
      {"us", "", kAE01, '1'},
      {"us", "", kAC06, 'H'},
      {"us", "", kAD05, 'T'},
      {"us", "", kEsc, VK_ESCAPE},
      {"us", "", kF1, VK_F1},
      {"us", "", kKP1, VK_NUMPAD0 + 1},  // Num Lock off: the keypad's own code
      {"us", "", kLeftShift, VK_SHIFT},
      // AZERTY: the digit row gives digits, letters follow the layout.
      {"fr", "", kAE01, '1'},
      {"fr", "", kAD01, 'A'},
      {"fr", "", kAC06, 'H'},
      // QWERTZ.
      {"de", "", kAD06, 'Z'},
      {"de", "", kAB01, 'Y'},
      // Dvorak: H is where Dvorak has it.
      {"us", "dvorak", kAC07, 'H'},
      {"us", "dvorak", kAC06, 'D'},
      // Non-Latin: by position, as on the US layout.
      {"ru", "", kAC06, 'H'},
      {"ru", "", kAD05, 'T'},
      {"ru", "", kAE01, '1'},
      {"ru", "", kEsc, VK_ESCAPE},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + "(" + c.variant + ") key " + std::to_string(c.key));
    WaylandKeymap keymap;
    ASSERT_TRUE(keymap.Load(KeymapText(c.layout, c.variant).c_str()));
    EXPECT_EQ(keymap.VirtualKey(c.key), c.expected);
  }
}

TEST(WaylandKeymap, TheActiveLayoutCountsFromTheModifiersEventOn) {
  WaylandKeymap keymap;
  ASSERT_TRUE(keymap.Load(KeymapText("fr,us").c_str()));
  EXPECT_EQ(keymap.VirtualKey(kAD01), 'A');
  keymap.UpdateModifiers(0, 0, 0, 1);
  EXPECT_EQ(keymap.VirtualKey(kAD01), 'Q');
  keymap.UpdateModifiers(0, 0, 0, 0);
  EXPECT_EQ(keymap.VirtualKey(kAD01), 'A');
}

TEST(WaylandKeymap, ShiftIsReportedButDoesNotChangeTheKey) {
  WaylandKeymap keymap;
  ASSERT_TRUE(keymap.Load(KeymapText("us").c_str()));
  EXPECT_EQ(keymap.Shift(), 0);
  // Shift is the first modifier of the keymaps xkbcommon writes.
  keymap.UpdateModifiers(1u << 0, 0, 0, 0);
  EXPECT_EQ(keymap.Shift(), ssShift);
  EXPECT_EQ(keymap.VirtualKey(kAE01), '1');
}

TEST(WaylandKeymap, RepeatingKeysAreTheKeymapsOwn) {
  WaylandKeymap keymap;
  ASSERT_TRUE(keymap.Load(KeymapText("us").c_str()));
  // evdev codes: Up, 4, Escape repeat; Shift and Caps Lock do not.
  EXPECT_TRUE(keymap.Repeats(103));
  EXPECT_TRUE(keymap.Repeats(5));
  EXPECT_TRUE(keymap.Repeats(1));
  EXPECT_FALSE(keymap.Repeats(42));
  EXPECT_FALSE(keymap.Repeats(58));
}

TEST(WaylandKeymap, NoKeysWithoutAKeymap) {
  WaylandKeymap keymap;
  EXPECT_EQ(keymap.VirtualKey(kAE01), 0);
  EXPECT_FALSE(keymap.Repeats(103));
  EXPECT_FALSE(keymap.Load("not a keymap"));
  EXPECT_EQ(keymap.VirtualKey(kAE01), 0);
}

}  // namespace
}  // namespace platform
