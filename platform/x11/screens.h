// The monitors of the X screen and the window manager's abilities, as the
// screen-covering window and the message box need them.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "platform/screen_layout.h"

namespace platform {

// The root window's present size. (DisplayWidth and DisplayHeight keep the
// size the screen had when the connection opened.)
Rect RootRect(::Display* display, int screen);

// The monitors as Xinerama lists them (RandR servers answer Xinerama
// queries too), the primary first; without Xinerama, the root window as one
// monitor. Never empty.
std::vector<Rect> QueryMonitors(::Display* display, int screen);

// The monitor a dialog of `owner` (None for no owner) goes on: see
// DialogMonitor.
Rect DialogArea(::Display* display, int screen, Window owner);

// True when the running window manager lists `atom` in _NET_SUPPORTED.
bool WindowManagerSupports(Atom atom);

}  // namespace platform
