/*
 * Reads a shown window's pixels back from the X server and repacks them as red, green and blue
 * bytes, row by row from the top without padding.
 */
#include <X11/Xutil.h>

#include "platform/x11/connection.h"
#include "platform/x11/x11_window.h"

namespace platform {
namespace {

// Scales a masked channel of a pixel to 0..255.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no set bit to end the loop below.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1ul) == 0) ++shift;
  // Mask 0xf800 gives shift 11 and max 31, so a field of 16 becomes 131.
  const unsigned long max = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

bool X11Window::CaptureClient(int& width, int& height, std::vector<std::uint8_t>& rgb) {
  X11Window* w = this;
  if (!w->Showing()) return false;
  ::Display* d = Server().display;
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, w->xid(), &attrs)) return false;
  XImage* image = nullptr;
  // A window partly off the screen makes XGetImage fail with BadMatch; trapped, that leaves the
  // image null.
  TrapXErrors([&] {
    image = XGetImage(d, w->xid(), 0, 0, static_cast<unsigned>(attrs.width),
                      static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
  });
  if (image == nullptr) return false;
  // Set only from here on, so a failed capture leaves the outputs untouched.
  width = attrs.width;
  height = attrs.height;
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      rgb[i++] = Channel(p, attrs.visual->red_mask);
      rgb[i++] = Channel(p, attrs.visual->green_mask);
      rgb[i++] = Channel(p, attrs.visual->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}

}  // namespace platform
