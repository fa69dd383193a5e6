// Reading back what a window shows, for tools and tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winapi.h"

namespace platform {

// Copies the window's client area as shown on screen into `rgb` (8 bits a
// channel, rows top to bottom). False if the window is not shown.
bool CaptureWindow(HWND window, int& width, int& height, std::vector<std::uint8_t>& rgb);

}  // namespace platform
