// The screen saver's window on Windows (saver_window.h, the saver slots of
// the Win32 table): a form's Win32Window as the preview's child window or
// over every monitor, through win32.h.
#include "platform/saver_window.h"

#include "platform/win32/win32.h"
#include "platform/win32/win32_window.h"

namespace platform {
namespace {

bool g_saverPending = false;
SaverTarget g_target;

}  // namespace

void Win32UseSaverWindow(const SaverTarget& target) {
  g_target = target;
  g_saverPending = true;
}

bool Win32Window::TakeSaverTarget(SaverTarget& target) {
  if (!g_saverPending) return false;
  g_saverPending = false;
  target = g_target;
  return true;
}

std::vector<SaverViewport> Win32SaverViewports(int width, int height) {
  if (g_target.kind != SaverTarget::kFullScreen) return {SaverViewport{0, 0, width, height}};
  std::vector<SaverViewport> views;
  for (const win32::ScreenRect& monitor : win32::Monitors()) {
    views.push_back(SaverViewport{monitor.left, height - (monitor.top + monitor.height),
                                  monitor.width, monitor.height});
  }
  if (views.empty()) views.push_back(SaverViewport{0, 0, width, height});
  return views;
}

}  // namespace platform
