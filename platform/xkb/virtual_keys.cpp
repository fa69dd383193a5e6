#include "platform/xkb/virtual_keys.h"

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

// Keysym values from the keysym table that X11 and xkbcommon share; written
// out here so that this file needs no X or xkbcommon headers.
struct KeysymRange {
  unsigned long first, last;
  Word firstCode;
};

constexpr KeysymRange kRanges[] = {
    {0x0030, 0x0039, '0'},         // 0..9 on the main row
    {0x0041, 0x005A, 'A'},         // A..Z
    {0x0061, 0x007A, 'A'},         // a..z
    {0xFFBE, 0xFFD5, VK_F1},       // F1..F24
    {0xFFB0, 0xFFB9, VK_NUMPAD0},  // KP_0..KP_9
};

struct KeysymCode {
  unsigned long keysym;
  Word code;
};

constexpr KeysymCode kSingles[] = {
    {0xFF08, VK_BACK},
    {0xFF09, VK_TAB},
    {0xFE20, VK_TAB},  // ISO_Left_Tab
    {0xFF0D, VK_RETURN},
    {0xFF13, VK_PAUSE},
    {0xFF14, VK_SCROLL},
    {0xFF1B, VK_ESCAPE},
    {0x0020, VK_SPACE},
    {0xFF55, VK_PRIOR},
    {0xFF56, VK_NEXT},
    {0xFF57, VK_END},
    {0xFF50, VK_HOME},
    {0xFF51, VK_LEFT},
    {0xFF52, VK_UP},
    {0xFF53, VK_RIGHT},
    {0xFF54, VK_DOWN},
    {0xFF61, VK_PRINT},
    {0xFF63, VK_INSERT},
    {0xFFFF, VK_DELETE},
    {0xFFE1, VK_SHIFT},
    {0xFFE2, VK_SHIFT},
    {0xFFE3, VK_CONTROL},
    {0xFFE4, VK_CONTROL},
    {0xFFE9, VK_MENU},
    {0xFFEA, VK_MENU},
    {0xFE03, VK_MENU},  // ISO_Level3_Shift (AltGr)
    {0xFFE5, VK_CAPITAL},
    {0xFFEB, VK_LWIN},
    {0xFFEC, VK_RWIN},
    {0xFF67, VK_APPS},
    {0xFF7F, VK_NUMLOCK},
    {0x003B, VK_OEM_1},
    {0x003D, VK_OEM_PLUS},
    {0x002C, VK_OEM_COMMA},
    {0x002D, VK_OEM_MINUS},
    {0x002E, VK_OEM_PERIOD},
    {0x002F, VK_OEM_2},
    {0x0060, VK_OEM_3},
    {0x005B, VK_OEM_4},
    {0x005C, VK_OEM_5},
    {0x005D, VK_OEM_6},
    {0x0027, VK_OEM_7},
    {0x003C, VK_OEM_102},
    // The keypad's navigation level (Num Lock off) keeps the keypad codes.
    {0xFF9E, VK_NUMPAD0},       // KP_Insert
    {0xFF9C, VK_NUMPAD0 + 1},   // KP_End
    {0xFF99, VK_NUMPAD0 + 2},   // KP_Down
    {0xFF9B, VK_NUMPAD0 + 3},   // KP_Next
    {0xFF96, VK_NUMPAD0 + 4},   // KP_Left
    {0xFF9D, VK_NUMPAD0 + 5},   // KP_Begin
    {0xFF98, VK_NUMPAD0 + 6},   // KP_Right
    {0xFF95, VK_NUMPAD0 + 7},   // KP_Home
    {0xFF97, VK_NUMPAD0 + 8},   // KP_Up
    {0xFF9A, VK_NUMPAD0 + 9},   // KP_Prior
    {0xFF9F, VK_DECIMAL},       // KP_Delete
    {0xFFAE, VK_DECIMAL},       // KP_Decimal
    {0xFFAC, VK_SEPARATOR},     // KP_Separator
    {0xFFAA, VK_MULTIPLY},      // KP_Multiply
    {0xFFAB, VK_ADD},           // KP_Add
    {0xFFAD, VK_SUBTRACT},      // KP_Subtract
    {0xFFAF, VK_DIVIDE},        // KP_Divide
    {0xFF8D, VK_NUMPAD_ENTER},  // KP_Enter
};

// Keys by XKB name, with the code each has on the US reference layout. The
// names are those of the X server's keycode tables (evdev, xfree86 and the
// others agree on them).
struct NamedKey {
  std::string_view name;
  Word code;
};

constexpr NamedKey kKeypad[] = {
    {"KP0", VK_NUMPAD0},       {"KP1", VK_NUMPAD0 + 1}, {"KP2", VK_NUMPAD0 + 2},
    {"KP3", VK_NUMPAD0 + 3},   {"KP4", VK_NUMPAD0 + 4}, {"KP5", VK_NUMPAD0 + 5},
    {"KP6", VK_NUMPAD0 + 6},   {"KP7", VK_NUMPAD0 + 7}, {"KP8", VK_NUMPAD0 + 8},
    {"KP9", VK_NUMPAD0 + 9},   {"KPDL", VK_DECIMAL},    {"KPPT", VK_SEPARATOR},
    {"KPEN", VK_NUMPAD_ENTER}, {"KPAD", VK_ADD},        {"KPSU", VK_SUBTRACT},
    {"KPMU", VK_MULTIPLY},     {"KPDV", VK_DIVIDE},
};

constexpr NamedKey kDigitRow[] = {
    {"AE01", '1'}, {"AE02", '2'}, {"AE03", '3'}, {"AE04", '4'}, {"AE05", '5'},
    {"AE06", '6'}, {"AE07", '7'}, {"AE08", '8'}, {"AE09", '9'}, {"AE10", '0'},
};

// The US layout's letters and punctuation by position; the first 26 rows are
// its letters.
constexpr NamedKey kReference[] = {
    {"AD01", 'Q'},           {"AD02", 'W'},      {"AD03", 'E'},        {"AD04", 'R'},
    {"AD05", 'T'},           {"AD06", 'Y'},      {"AD07", 'U'},        {"AD08", 'I'},
    {"AD09", 'O'},           {"AD10", 'P'},      {"AC01", 'A'},        {"AC02", 'S'},
    {"AC03", 'D'},           {"AC04", 'F'},      {"AC05", 'G'},        {"AC06", 'H'},
    {"AC07", 'J'},           {"AC08", 'K'},      {"AC09", 'L'},        {"AB01", 'Z'},
    {"AB02", 'X'},           {"AB03", 'C'},      {"AB04", 'V'},        {"AB05", 'B'},
    {"AB06", 'N'},           {"AB07", 'M'},      {"TLDE", VK_OEM_3},   {"AE11", VK_OEM_MINUS},
    {"AE12", VK_OEM_PLUS},   {"AD11", VK_OEM_4}, {"AD12", VK_OEM_6},   {"AC10", VK_OEM_1},
    {"AC11", VK_OEM_7},      {"BKSL", VK_OEM_5}, {"AC12", VK_OEM_5},   {"AB08", VK_OEM_COMMA},
    {"AB09", VK_OEM_PERIOD}, {"AB10", VK_OEM_2}, {"LSGT", VK_OEM_102},
};
constexpr std::size_t kReferenceLetters = 26;

template <std::size_t N>
const NamedKey* Find(const NamedKey (&table)[N], std::string_view name) {
  const NamedKey* found = std::find_if(std::begin(table), std::end(table),
                                       [name](const NamedKey& k) { return k.name == name; });
  return found == std::end(table) ? nullptr : found;
}

bool IsLatinLetter(unsigned long keysym) {
  return (keysym >= 0x41 && keysym <= 0x5A) || (keysym >= 0x61 && keysym <= 0x7A);
}

}  // namespace

Word VirtualKeyFromKeysym(unsigned long keysym) {
  for (const KeysymRange& r : kRanges) {
    if (keysym >= r.first && keysym <= r.last) {
      return static_cast<Word>(r.firstCode + (keysym - r.first));
    }
  }
  for (const KeysymCode& k : kSingles) {
    if (k.keysym == keysym) return k.code;
  }
  return 0;
}

bool IsLatinLayout(const std::vector<KeyInGroup>& keys) {
  std::size_t latin = 0;
  for (const KeyInGroup& key : keys) {
    const NamedKey* reference = Find(kReference, key.name);
    if (reference != nullptr && reference < kReference + kReferenceLetters &&
        IsLatinLetter(key.keysym)) {
      ++latin;
    }
  }
  return 2 * latin > kReferenceLetters;
}

Word VirtualKeyOfKey(const KeyInGroup& key, bool latinLayout) {
  if (const NamedKey* k = Find(kKeypad, key.name)) return k->code;
  // A keypad key unknown to the table still never passes for a main-row key.
  if (key.name.substr(0, 2) == "KP") {
    const Word code = VirtualKeyFromKeysym(key.keysym);
    return code >= VK_NUMPAD0 && code <= VK_DIVIDE ? code : 0;
  }
  if (const NamedKey* k = Find(kDigitRow, key.name)) return k->code;
  if (!latinLayout) {
    if (const NamedKey* k = Find(kReference, key.name)) return k->code;
  }
  return VirtualKeyFromKeysym(key.keysym);
}

int EffectiveGroup(int group, int keyGroups, GroupOverflow overflow, int redirect) {
  if (keyGroups <= 0) return -1;
  if (group < 0) group = 0;
  if (group < keyGroups) return group;
  switch (overflow) {
    case GroupOverflow::kClamp:
      return keyGroups - 1;
    case GroupOverflow::kRedirect:
      return redirect >= 0 && redirect < keyGroups ? redirect : 0;
    case GroupOverflow::kWrap:
      break;
  }
  return group % keyGroups;
}

}  // namespace platform
