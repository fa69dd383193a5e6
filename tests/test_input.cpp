#include "platform/window.h"
#include "platform/xkb/virtual_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct KeyCase {
  unsigned long keysym;  // X keysym value
  Word code;
};

TEST(Keymap, KeysymsBecomeVirtualKeyCodes) {
  const KeyCase cases[] = {
      {0xFF1B, 27},   // Escape
      {0x0031, 49},   // 1 on the main row (Shift+1 arrives as the same keysym)
      {0x0035, 53},   // 5
      {0x0074, 84},   // t: letters match in either case
      {0x0054, 84},   // T
      {0x006C, 76},   // l
      {0x0068, 72},   // h
      {0xFF52, 38},   // Up
      {0xFF54, 40},   // Down
      {0xFFBE, 112},  // F1
      {0xFFD5, 135},  // F24
      {0xFF0D, VK_RETURN}, {0x0020, VK_SPACE},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(platform::VirtualKeyFromKeysym(c.keysym), c.code) << std::hex << c.keysym;
}

TEST(Keymap, KeypadKeysHaveCodesOfTheirOwn) {
  // KP_1 and, with Num Lock off, KP_End on the same key; KP_Up on the 8 key.
  const KeyCase cases[] = {
      {0xFFB1, VK_NUMPAD0 + 1}, {0xFF9C, VK_NUMPAD0 + 1}, {0xFFB8, VK_NUMPAD0 + 8},
      {0xFF97, VK_NUMPAD0 + 8}, {0xFF99, VK_NUMPAD0 + 2}, {0xFF8D, VK_NUMPAD_ENTER},
      {0xFFAB, VK_ADD},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(platform::VirtualKeyFromKeysym(c.keysym), c.code) << std::hex << c.keysym;
}

TEST(Keymap, UnknownKeysymsHaveNoCode) {
  EXPECT_EQ(platform::VirtualKeyFromKeysym(0), 0);
  EXPECT_EQ(platform::VirtualKeyFromKeysym(0x1008FF11), 0);  // XF86AudioLowerVolume
  EXPECT_EQ(platform::VirtualKeyFromKeysym(0x00E9), 0);      // eacute
}

struct PositionCase {
  const char* layout;
  const char* name;      // XKB key name: where the key sits
  unsigned long keysym;  // what the layout gives there, first level
  bool latin;            // the layout is Latin (IsLatinLayout)
  Word code;
};

TEST(Keymap, HotKeysAreTheSamePhysicalKeysOnEveryLayout) {
  const PositionCase cases[] = {
      {"us", "AE01", 0x0031, true, '1'},
      {"us", "AE10", 0x0030, true, '0'},
      {"us", "AC06", 0x0068, true, 'H'},
      {"us", "AD05", 0x0074, true, 'T'},
      {"us", "AC09", 0x006C, true, 'L'},
      {"us", "AC10", 0x003B, true, VK_OEM_1},
      {"us", "ESC", 0xFF1B, true, VK_ESCAPE},
      {"us", "FK01", 0xFFBE, true, VK_F1},
      {"us", "UP", 0xFF52, true, VK_UP},
      {"us", "DOWN", 0xFF54, true, VK_DOWN},
      // AZERTY: the main row's symbols are not digits, the digit codes stay.
      {"fr", "AE01", 0x0026, true, '1'},  // ampersand
      {"fr", "AE02", 0x00E9, true, '2'},  // eacute
      {"fr", "AE03", 0x0022, true, '3'},  // quotedbl
      {"fr", "AE04", 0x0027, true, '4'},  // apostrophe
      {"fr", "AE05", 0x0028, true, '5'},  // parenleft
      {"fr", "AE10", 0x00E0, true, '0'},  // agrave
      {"fr", "AD01", 0x0061, true, 'A'},  // letters follow the layout
      {"fr", "AC01", 0x0071, true, 'Q'},
      {"fr", "AB01", 0x0077, true, 'W'},
      {"fr", "AC10", 0x006D, true, 'M'},
      {"fr", "AC06", 0x0068, true, 'H'},
      {"de", "AB01", 0x0079, true, 'Y'},
      {"de", "AD06", 0x007A, true, 'Z'},
      {"de", "AD11", 0x00FC, true, 0},    // udiaeresis has no code
      {"cz", "AE01", 0x002B, true, '1'},  // plus
      {"cz", "AE02", 0x01EC, true, '2'},  // ecaron
      {"cz", "AE03", 0x01B9, true, '3'},  // scaron
      {"cz", "AE04", 0x01E8, true, '4'},  // ccaron
      {"cz", "AE05", 0x01F8, true, '5'},  // rcaron
      {"dvorak", "AC06", 0x0064, true, 'D'},
      {"dvorak", "AC07", 0x0068, true, 'H'},
      {"dvorak", "AC08", 0x0074, true, 'T'},
      {"dvorak", "AD10", 0x006C, true, 'L'},
      {"dvorak", "AD01", 0x0027, true, VK_OEM_7},
      // Russian: letter keys give the US letter at their place.
      {"ru", "AC06", 0x06D2, false, 'H'},  // Cyrillic_er
      {"ru", "AD05", 0x06C5, false, 'T'},  // Cyrillic_ie
      {"ru", "AC09", 0x06C4, false, 'L'},  // Cyrillic_de
      {"ru", "AC10", 0x06D6, false, VK_OEM_1},
      {"ru", "AB10", 0x002E, false, VK_OEM_2},  // period, where US has slash
      {"ru", "AE01", 0x0031, false, '1'},
      {"ru", "ESC", 0xFF1B, false, VK_ESCAPE},
      {"ru", "SPCE", 0x0020, false, VK_SPACE},
      {"ru", "RTRN", 0xFF0D, false, VK_RETURN},
      {"ru", "FK01", 0xFFBE, false, VK_F1},
      {"ru", "UP", 0xFF52, false, VK_UP},
      {"gr", "AD05", 0x07F4, false, 'T'},  // Greek_tau
      // Without key names only the symbol counts.
      {"fr", "", 0x0026, true, 0},
      {"ru", "", 0x06D2, false, 0},
      {"us", "", 0x0068, true, 'H'},
  };
  for (const PositionCase& c : cases) {
    EXPECT_EQ(platform::VirtualKeyOfKey({c.name, c.keysym}, c.latin), c.code)
        << c.layout << " " << c.name << " keysym 0x" << std::hex << c.keysym;
  }
}

TEST(Keymap, TheKeypadKeepsItsCodesOnEveryLayout) {
  // Both levels of each key: Num Lock off, then on.
  const PositionCase cases[] = {
      {"", "KP1", 0xFF9C, true, VK_NUMPAD0 + 1},
      {"", "KP1", 0xFFB1, true, VK_NUMPAD0 + 1},
      {"", "KP2", 0xFF99, true, VK_NUMPAD0 + 2},
      {"", "KP2", 0xFFB2, true, VK_NUMPAD0 + 2},
      {"", "KP5", 0xFF9D, true, VK_NUMPAD0 + 5},
      {"", "KP5", 0xFFB5, true, VK_NUMPAD0 + 5},
      {"", "KP8", 0xFF97, true, VK_NUMPAD0 + 8},
      {"", "KP8", 0xFFB8, true, VK_NUMPAD0 + 8},
      {"", "KP0", 0xFF9E, true, VK_NUMPAD0},
      {"", "KPDL", 0xFF9F, true, VK_DECIMAL},
      {"", "KPEN", 0xFF8D, true, VK_NUMPAD_ENTER},
      {"", "KPAD", 0xFFAB, true, VK_ADD},
      {"", "KPEQ", 0xFFBD, true, 0},
      // A keypad key that a layout gives a main-row symbol stays off the main row.
      {"", "KP1", 0x0031, true, VK_NUMPAD0 + 1},
      {"", "KPZZ", 0x0031, true, 0},
  };
  for (const PositionCase& c : cases) {
    for (bool latin : {true, false}) {
      EXPECT_EQ(platform::VirtualKeyOfKey({c.name, c.keysym}, latin), c.code)
          << c.name << " keysym 0x" << std::hex << c.keysym;
    }
  }
}

// A group's 26 letter keys, in the order AD01..AD10, AC01..AC09, AB01..AB07,
// each given as the Latin-1 keysym of the character there.
std::vector<platform::KeyInGroup> LetterKeys(const char* symbols) {
  static const char* const kNames[] = {"AD01", "AD02", "AD03", "AD04", "AD05", "AD06", "AD07",
                                       "AD08", "AD09", "AD10", "AC01", "AC02", "AC03", "AC04",
                                       "AC05", "AC06", "AC07", "AC08", "AC09", "AB01", "AB02",
                                       "AB03", "AB04", "AB05", "AB06", "AB07"};
  std::vector<platform::KeyInGroup> keys;
  for (std::size_t i = 0; i < 26 && symbols[i] != '\0'; ++i) {
    keys.push_back({kNames[i], static_cast<unsigned char>(symbols[i])});
  }
  // Keys elsewhere do not count, whatever they give.
  keys.push_back({"AE01", 'a'});
  keys.push_back({"ESC", 0xFF1B});
  return keys;
}

TEST(Keymap, LatinLayoutsAreThoseWithLatinLetterKeys) {
  EXPECT_TRUE(platform::IsLatinLayout(LetterKeys("qwertyuiopasdfghjklzxcvbnm")));
  EXPECT_TRUE(platform::IsLatinLayout(LetterKeys("azertyuiopqsdfghjklwxcvbn,")));
  EXPECT_TRUE(platform::IsLatinLayout(LetterKeys("qwertzuiopasdfghjklyxcvbnm")));
  EXPECT_TRUE(platform::IsLatinLayout(LetterKeys("',.pyfgcrlaoeuidhtn;qjkxbm")));
  // Russian: every letter key gives a Cyrillic letter.
  std::vector<platform::KeyInGroup> russian = LetterKeys("");
  const unsigned long cyrillic[] = {0x6CA, 0x6C3, 0x6D5, 0x6CB, 0x6C5, 0x6CE, 0x6C7, 0x6DB, 0x6DD,
                                    0x6DA, 0x6C6, 0x6D9, 0x6D7, 0x6C1, 0x6D0, 0x6D2, 0x6CF, 0x6CC,
                                    0x6C4, 0x6D1, 0x6DE, 0x6D3, 0x6CD, 0x6C9, 0x6D4, 0x6D8};
  const std::vector<platform::KeyInGroup> latin = LetterKeys("qwertyuiopasdfghjklzxcvbnm");
  for (std::size_t i = 0; i < 26; ++i) russian.push_back({latin[i].name, cyrillic[i]});
  EXPECT_FALSE(platform::IsLatinLayout(russian));
  EXPECT_FALSE(platform::IsLatinLayout({}));
  // A handful of Latin letters among other symbols do not make a Latin layout.
  EXPECT_FALSE(platform::IsLatinLayout(LetterKeys("qwert")));
}

TEST(Keymap, KeysBeyondTheirGroupsFollowTheirGroupRule) {
  using platform::GroupOverflow;
  struct Case {
    int group, keyGroups;
    GroupOverflow overflow;
    int redirect, effective;
  };
  const Case cases[] = {
      {0, 1, GroupOverflow::kWrap, 0, 0},     {1, 2, GroupOverflow::kWrap, 0, 1},
      {1, 1, GroupOverflow::kWrap, 0, 0},     {3, 2, GroupOverflow::kWrap, 0, 1},
      {2, 2, GroupOverflow::kWrap, 0, 0},     {3, 2, GroupOverflow::kClamp, 0, 1},
      {1, 2, GroupOverflow::kClamp, 0, 1},    {3, 3, GroupOverflow::kRedirect, 1, 1},
      {3, 2, GroupOverflow::kRedirect, 5, 0}, {2, 0, GroupOverflow::kWrap, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::EffectiveGroup(c.group, c.keyGroups, c.overflow, c.redirect), c.effective)
        << "group " << c.group << " of " << c.keyGroups;
  }
}

TEST(Wheel, WholeNotchesAreCountedFromAccumulatedUnits) {
  platform::WheelAccumulator wheel;
  EXPECT_EQ(wheel.Add(60), 0);  // half a notch does nothing
  EXPECT_EQ(wheel.Add(60), 1);  // the second half completes it
  EXPECT_EQ(wheel.Add(360), 3);
  EXPECT_EQ(wheel.Add(-60), 0);
  EXPECT_EQ(wheel.Add(-60), -1);
  EXPECT_EQ(wheel.Add(-250), -2);  // 10 units stay pending
  EXPECT_EQ(wheel.Add(-110), -1);
  EXPECT_EQ(wheel.Add(60), 0);
  EXPECT_EQ(wheel.Add(-60), 0);  // back and forth cancels out
}

}  // namespace
