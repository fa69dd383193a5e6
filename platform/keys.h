// Keys and mouse buttons as forms deliver them: virtual-key codes, the
// modifiers and buttons held, the wheel's units.
#pragma once

#include <cstdint>

using Word = std::uint16_t;

// Virtual-key codes: letters and main-row digits are their upper-case ASCII
// codes; the keypad has codes of its own.
constexpr Word VK_BACK = 0x08;
constexpr Word VK_TAB = 0x09;
constexpr Word VK_RETURN = 0x0D;
constexpr Word VK_SHIFT = 0x10;
constexpr Word VK_CONTROL = 0x11;
constexpr Word VK_MENU = 0x12;
constexpr Word VK_PAUSE = 0x13;
constexpr Word VK_CAPITAL = 0x14;
constexpr Word VK_ESCAPE = 0x1B;
constexpr Word VK_SPACE = 0x20;
constexpr Word VK_PRIOR = 0x21;
constexpr Word VK_NEXT = 0x22;
constexpr Word VK_END = 0x23;
constexpr Word VK_HOME = 0x24;
constexpr Word VK_LEFT = 0x25;
constexpr Word VK_UP = 0x26;
constexpr Word VK_RIGHT = 0x27;
constexpr Word VK_DOWN = 0x28;
constexpr Word VK_PRINT = 0x2A;
constexpr Word VK_INSERT = 0x2D;
constexpr Word VK_DELETE = 0x2E;
constexpr Word VK_LWIN = 0x5B;
constexpr Word VK_RWIN = 0x5C;
constexpr Word VK_APPS = 0x5D;
constexpr Word VK_NUMPAD0 = 0x60;  // through VK_NUMPAD9 = 0x69
constexpr Word VK_MULTIPLY = 0x6A;
constexpr Word VK_ADD = 0x6B;
constexpr Word VK_SEPARATOR = 0x6C;
constexpr Word VK_SUBTRACT = 0x6D;
constexpr Word VK_DECIMAL = 0x6E;
constexpr Word VK_DIVIDE = 0x6F;
constexpr Word VK_F1 = 0x70;  // through VK_F24 = 0x87
constexpr Word VK_NUMLOCK = 0x90;
constexpr Word VK_SCROLL = 0x91;
constexpr Word VK_OEM_1 = 0xBA;  // ;:
constexpr Word VK_OEM_PLUS = 0xBB;
constexpr Word VK_OEM_COMMA = 0xBC;
constexpr Word VK_OEM_MINUS = 0xBD;
constexpr Word VK_OEM_PERIOD = 0xBE;
constexpr Word VK_OEM_2 = 0xBF;    // /?
constexpr Word VK_OEM_3 = 0xC0;    // `~
constexpr Word VK_OEM_4 = 0xDB;    // [{
constexpr Word VK_OEM_5 = 0xDC;    // \|
constexpr Word VK_OEM_6 = 0xDD;    // ]}
constexpr Word VK_OEM_7 = 0xDE;    // '"
constexpr Word VK_OEM_102 = 0xE2;  // <> on ISO keyboards
// Keypad Enter: Enter on the main block is VK_RETURN.
constexpr Word VK_NUMPAD_ENTER = 0xE7;

// Modifier keys and mouse buttons held during an event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;
constexpr TShiftState ssLeft = 1u << 3;
constexpr TShiftState ssRight = 1u << 4;
constexpr TShiftState ssMiddle = 1u << 5;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Units of wheel motion in one notch.
constexpr int WHEEL_DELTA = 120;

struct TPoint {
  int X = 0;
  int Y = 0;
};
