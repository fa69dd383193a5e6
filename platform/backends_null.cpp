// The backend of the unit tests of the portable rules: the null one, which
// answers always (null/null_backend.h).
#include "platform/backend.h"

const platform::Backend* const* platform::OfferedBackends() {
  static const Backend* const offered[] = {&NullBackend(), nullptr};
  return offered;
}
