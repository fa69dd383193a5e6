// Hooks for tests and tools: the window-system calls as they are made, and
// protocol errors that nothing expected.
#pragma once

#include <functional>

namespace platform {

// Until reset with an empty function, `sink` hears the name of every device
// context, pixel format and rendering context call ("GetDC", "ReleaseDC",
// "wglMakeCurrent(null)", ...), in order.
void SetCallTrace(std::function<void(const char*)> sink);

// X protocol errors outside the layer's deliberate traps are counted. A
// request that fails has no effect, as the program expects of the window
// system, so release builds ignore them; in strict mode (the default of the
// sanitizer build, and what tests ask for) the first one ends the program with
// one line naming the request and the error.
unsigned long UntrappedXErrors();
void SetStrictXErrors(bool strict);

}  // namespace platform
