// The backend of every Windows executable: Win32.
#include "platform/backend.h"

const platform::Backend* const* platform::OfferedBackends() {
  static const Backend* const offered[] = {&Win32Backend(), nullptr};
  return offered;
}
