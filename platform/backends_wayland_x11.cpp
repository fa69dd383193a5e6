// The backends of the program on Linux: Wayland when its compositor can be
// reached (wayland/backend.cpp says when), X11 otherwise, so that XWayland
// stays the fallback.
#include "platform/backend.h"

const platform::Backend* const* platform::OfferedBackends() {
  static const Backend* const offered[] = {&WaylandBackend(), &X11Backend(), nullptr};
  return offered;
}
