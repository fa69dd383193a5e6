// GLX contexts made outside the device-context calls of winapi.h.
#pragma once

#include <GL/glx.h>

namespace platform {

// Has wglGetCurrentContext name `context`, which the caller has made current
// on a window this layer does not manage (the saver's), so that code keyed on
// the current context sees it; null forgets it. The caller keeps creating,
// making current and destroying the context itself.
void AdoptCurrentContext(GLXContext context);

}  // namespace platform
