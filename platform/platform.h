// The boundary between the program and the desktop it runs on.
//
// Application code (app/, scene/, controls/, tools/) includes only this
// header and <GL/gl.h>. Everything it needs from the window system comes
// through the small set of types and functions declared by the headers
// below; X11, GLX and Xft are private to platform/ and never leak out.
//
//   forms.h    application object, forms, message box, and the events they
//              deliver: keys arrive as virtual-key codes, exposure arrives as
//              a paint request, the wheel as whole notches; with keys.h
//              (key codes, shift states, buttons), components.h (timers,
//              status bar) and published.h (what a description may name).
//   winapi.h   device contexts, pixel formats, rendering contexts, buffer
//              swaps, invalidation and the millisecond tick count.
//   sysutils.h number-to-text conversion in the user's locale.
//   saver_window.h  the embedded saver's main form drawn into the window a
//              screen-saver host hands over, the root window or its own.
//
// Errors travel one way: the program's own code checks nothing, so the layer
// must never crash or hang on its behalf. A missing display or a lost X
// server ends the process with one line on stderr and a non-zero status; a
// window system that cannot give an OpenGL context leaves the window, its
// timers and status bar working, says once on stderr why there is no picture,
// and makes every GL call a no-op (no context is current).
#pragma once

#include "platform/forms.h"
#include "platform/saver_window.h"
#include "platform/sysutils.h"
#include "platform/winapi.h"
