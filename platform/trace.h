// Hooks for tests and tools: the window-system calls as they are made, and
// protocol errors that nothing expected.
#pragma once

#include <functional>

namespace platform {

// Until reset with an empty function, `sink` hears the name of every device
// context, pixel format and rendering context call ("GetDC", "ReleaseDC",
// "wglMakeCurrent(null)", ...), in order.
void SetCallTrace(std::function<void(const char*)> sink);

// Errors that a window system reports later than the request that caused
// them (X's protocol errors) and that none of the layer's deliberate traps
// expected are counted. A request that fails has no effect, as the program
// expects of the window system, so release builds ignore them; in strict
// mode (the default of the sanitizer build, and what tests ask for) the
// first one ends the program with one line naming the request and the
// error. Windows reports no errors that way: there the count stays 0.
unsigned long UntrappedProtocolErrors();
void SetStrictProtocolErrors(bool strict);

}  // namespace platform
