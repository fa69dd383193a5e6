// The backends of the Linux executables that draw on X11 alone (the render
// tool, the embedded saver, the tests that draw): X11.
#include "platform/backend.h"

const platform::Backend* const* platform::OfferedBackends() {
  static const Backend* const offered[] = {&X11Backend(), nullptr};
  return offered;
}
