// A test hook: names each window-system call as it is made.
#pragma once

#include <functional>

namespace platform {

// Until reset with an empty function, `sink` hears the name of every device
// context, pixel format and rendering context call ("GetDC", "ReleaseDC",
// "wglMakeCurrent(null)", ...), in order.
void SetCallTrace(std::function<void(const char*)> sink);

}  // namespace platform
