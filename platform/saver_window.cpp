// saver_window.h's calls, forwarded to the chosen backend's saver slots
// (backend.h), each checked: a backend without a saver leaves them null.
#include "platform/saver_window.h"

#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/report.h"

namespace platform {

namespace {
std::optional<SaverTarget> g_noted;
}  // namespace

const SaverTarget* NotedSaverTarget() { return g_noted ? &*g_noted : nullptr; }

void UseSaverWindow(const SaverTarget& target) {
  // Noted before the choice, which it may decide (a backend's reachable).
  g_noted = target;
  const Backend& backend = ChosenBackend();
  if (backend.useSaverWindow == nullptr) {
    Fatal(std::string("the ") + backend.name + " backend has no screen saver's window");
  }
  backend.useSaverWindow(target);
}

void RaiseStopSignal() {
  if (const auto raise = ChosenBackend().raiseStopSignal) raise();
}

std::vector<SaverViewport> SaverViewports(int width, int height) {
  if (const auto viewports = ChosenBackend().saverViewports) return viewports(width, height);
  return {SaverViewport{0, 0, width, height}};
}

}  // namespace platform
