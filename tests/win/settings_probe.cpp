// Reads the screen saver's settings dialog (the window of the dialog class
// titled "Vellumrig Settings") for tests, as a user would see it:
//
//   settings_probe
//     -> "owner OWNER focus ID positions P... texts T|T|... checks C..."
//
// OWNER is the dialog's owner window (0 for none), ID the control that has
// the keyboard focus (its control id, 0 for none), then the position of
// each trackbar, the text beside it and the state of each check box (0 or
// 1), in the order of the dialog's rows. Exit status 0, or 1 when no such
// dialog is shown.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The dialog's controls by id: trackbars and check boxes from 100, the
// texts beside the trackbars from 300 (platform/win32/settings_dialog.cpp).
constexpr int kControlId = 100, kValueId = 300;

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

}  // namespace

int main() {
  const HWND dialog = FindWindowW(L"#32770", L"Vellumrig Settings");
  if (dialog == nullptr || !IsWindowVisible(dialog)) {
    std::fprintf(stderr, "settings_probe: no settings dialog\n");
    return 1;
  }
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  const DWORD threadId = GetWindowThreadProcessId(dialog, nullptr);
  int focus = 0;
  if (GetGUIThreadInfo(threadId, &thread) && thread.hwndFocus != nullptr) {
    focus = GetDlgCtrlID(thread.hwndFocus);
  }
  std::string positions, texts, checks;
  for (int id = kControlId;; ++id) {
    const HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) break;
    const std::string name = ClassOf(control);
    if (name == TRACKBAR_CLASSA) {
      positions += " " + std::to_string(SendMessageW(control, TBM_GETPOS, 0, 0));
      char text[64] = "";
      GetDlgItemTextA(dialog, kValueId + (id - kControlId), text, sizeof text);
      texts += (texts.empty() ? " " : "|") + std::string(text);
    } else {
      checks += " " + std::to_string(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
  }
  const auto owner = reinterpret_cast<std::uintptr_t>(GetWindow(dialog, GW_OWNER));
  std::printf("owner %llu focus %d positions%s texts%s checks%s\n",
              static_cast<unsigned long long>(owner), focus, positions.c_str(), texts.c_str(),
              checks.c_str());
  return 0;
}
