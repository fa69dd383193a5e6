// The choice of backend (backend.h): made once, from the executable's own
// list, on the first call into the chosen backend.
#include "platform/backend.h"

#include <string>
#include <utility>

#include "platform/report.h"

namespace platform {

// Gives the first empty slot in table order, or null if none is. `reachable` is left out because
// ChooseBackend accepts a backend without it. A new required slot needs a row here.
const char* MissingSlot(const Backend& b) {
  const std::pair<bool, const char*> slots[] = {
      {b.name != nullptr, "name"},
      {b.connect != nullptr, "connect"},
      {b.disconnect != nullptr, "disconnect"},
      {b.createWindowPeer != nullptr, "createWindowPeer"},
      {b.runMessageLoop != nullptr, "runMessageLoop"},
      {b.processPendingMessages != nullptr, "processPendingMessages"},
      {b.runMessageBox != nullptr, "runMessageBox"},
      {b.timerChanged != nullptr, "timerChanged"},
      {b.timerGone != nullptr, "timerGone"},
      {b.closeRequestQueued != nullptr, "closeRequestQueued"},
      {b.glReleaseCurrent != nullptr, "glReleaseCurrent"},
      {b.glDeleteContext != nullptr, "glDeleteContext"},
      {b.glProcAddress != nullptr, "glProcAddress"},
  };
  for (const auto& [filled, name] : slots) {
    if (!filled) return name;
  }
  return nullptr;
}

const Backend& ChooseBackend(const Backend* const* offered) {
  // The list ends with a null pointer, and its order is the order of preference.
  for (; *offered != nullptr; ++offered) {
    const Backend& backend = **offered;
    if (backend.reachable != nullptr && !backend.reachable()) continue;
    // Checked only once the backend is reachable: an incomplete one that cannot be reached is
    // passed over, while a reachable one ends in Fatal and the next is not tried.
    if (const char* slot = MissingSlot(backend)) {
      Fatal(std::string("the ") + (backend.name != nullptr ? backend.name : "unnamed") +
            " backend leaves its " + slot + " slot empty");
    }
    return backend;
  }
  Fatal("no window system can be reached");
}

const Backend& ChosenBackend() {
  // The static is initialised once, on the first call, even with several threads. It refers to the
  // listed object itself, which must therefore outlive its users.
  static const Backend& chosen = ChooseBackend(OfferedBackends());
  return chosen;
}

}  // namespace platform
