// What the main window's procedure (window_proc.cpp) and its status bar
// (status_bar.cpp) share. Only for files that include <windows.h>.
#pragma once

#include <windows.h>

#include "platform/win32/win32.h"

namespace win32 {

// What a main window keeps beside its procedure (its GWLP_USERDATA).
struct FormState {
  WindowEvents* events = nullptr;
  bool hideCursor = false;
  HBRUSH background = nullptr;
  HWND bar = nullptr;  // the status bar's host popup, if any
  // A screen saver's window (WindowStyle): the preview's host window, or
  // whether it is the full-screen saver and where the pointer was first seen
  // (as it started, or at the first move reported when that was not known).
  HWND parent = nullptr;
  bool fullScreenSaver = false;
  bool pointerSeen = false;
  POINT firstPointer{0, 0};
  // Every pointer move the full-screen saver sees is written to standard
  // error, for tests, when VELLUMRIG_TRACE_POINTER is set.
  bool tracePointer = false;
};

// Null for a window that is not a main window, or not yet one.
FormState* StateOf(HWND window);

// The modifier bits held now, and with them the mouse buttons of a mouse
// message's `flags`, as the `shift` values of WindowEvents.
unsigned ShiftFromKeys();
unsigned ShiftFromMouse(WPARAM flags);
// The button of a button message as WindowEvents::Button names it (0 left,
// 1 right, 2 middle) and whether it went down; false for other messages.
bool ButtonOf(UINT message, int& button, bool& down);

// Keeps the main window's status bar, if any, over the bottom of its client
// area, shown while the bar is visible and the window is shown and not
// minimised.
void PlaceBar(HWND owner);

}  // namespace win32
