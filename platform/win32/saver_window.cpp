// The screen saver's window on Windows (saver_window.h): a form's
// Win32Window as the preview's child window or over every monitor, and
// what the saver asks of the system beside it, through win32.h.
#include "platform/saver_window.h"

#include "platform/win32/win32.h"
#include "platform/win32/win32_window.h"

namespace platform {
namespace {

bool g_saverPending = false;
SaverTarget g_target;

}  // namespace

void UseSaverWindow(const SaverTarget& target) {
  g_target = target;
  g_saverPending = true;
}

// Windows has no termination signals of the POSIX kind.
void RaiseStopSignal() {}

bool Win32Window::TakeSaverTarget(SaverTarget& target) {
  if (!g_saverPending) return false;
  g_saverPending = false;
  target = g_target;
  return true;
}

std::vector<SaverViewport> SaverViewports(int width, int height) {
  if (g_target.kind != SaverTarget::kFullScreen) return {SaverViewport{0, 0, width, height}};
  std::vector<SaverViewport> views;
  for (const win32::ScreenRect& monitor : win32::Monitors()) {
    views.push_back(SaverViewport{monitor.left, height - (monitor.top + monitor.height),
                                  monitor.width, monitor.height});
  }
  if (views.empty()) views.push_back(SaverViewport{0, 0, width, height});
  return views;
}

std::u16string SaverCommandLine() { return win32::CommandLine(); }

bool SaverHostAlive(std::uint64_t window) { return win32::LiveWindow(window); }

bool ClaimFullScreenSaver() { return win32::CreateNamedMutex("VellumrigFullScreenSaver"); }

void ShowSaverMessage(std::uint64_t owner, const std::string& title, const std::string& text) {
  const win32::Handle window =
      win32::LiveWindow(owner) ? reinterpret_cast<win32::Handle>(static_cast<std::uintptr_t>(owner))
                               : nullptr;
  win32::ShowMessageBox(window, title, text);
}

}  // namespace platform
