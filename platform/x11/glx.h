// Choosing GLX frame-buffer configurations: the one place that does, for the
// forms' windows (glx.cpp's binding) and the saver's.
#pragma once

#include <GL/glx.h>

#include "platform/winapi.h"

namespace platform {

// One attribute of a configuration.
int ConfigAttrib(GLXFBConfig config, int attribute);
// Of `count` (at least one) matches in GLX's order, best first, the first
// whose visual has the screen's own depth, so that its window needs no
// special colormap; the first when none has.
GLXFBConfig PreferScreenDepth(GLXFBConfig* matches, int count);
// The 1-based pixel format index of `config` in the screen's list of
// configurations, 0 when it is not listed.
int FormatIndex(GLXFBConfig config);
// The configuration that can draw into windows of visual `visual` (a window
// another client made): RGBA, double-buffered if any is, then with the
// fewest extra buffers. Null when the visual has none.
GLXFBConfig ConfigForVisual(VisualID visual);

// The GL slots of the backend's table (backend.h).
void X11GlReleaseCurrent();
void X11GlDeleteContext(void* context);
PROC X11GlProcAddress(const char* name);

}  // namespace platform
