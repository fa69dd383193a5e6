// The status bar: comctl32's status control in a borderless popup that the
// main window owns, kept over the bottom of its client area. The popup never
// takes the activation; the control keeps its clicks but passes the right
// button's release and the wheel to the main window.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include "platform/win32/main_window.h"
#include "platform/win32/text.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

constexpr wchar_t kBarHostClass[] = L"VellumrigStatusBarHost";

// What a status bar's host keeps (its GWLP_USERDATA).
struct BarState {
  HWND owner = nullptr;
  HWND control = nullptr;
  WindowEvents* events = nullptr;
  bool hideCursor = false;
  int height = 0;  // pixels
  bool visible = false;
};

BarState* BarOf(HWND host) {
  return reinterpret_cast<BarState*>(GetWindowLongPtrW(host, GWLP_USERDATA));
}

LRESULT CALLBACK BarControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR data) {
  auto* bar = reinterpret_cast<BarState*>(data);
  int button = 0;
  bool down = false;
  if (ButtonOf(message, button, down)) {
    // Offered to the form in its client coordinates; what it leaves (all
    // but a right-button release) stays the bar's.
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    MapWindowPoints(control, bar->owner, &at, 1);
    if (bar->events->Button(button, down, ShiftFromMouse(wParam), at.x, at.y, true)) return 0;
    return DefSubclassProc(control, message, wParam, lParam);
  }
  switch (message) {
    case WM_MOUSEWHEEL:
      // The wheel turns for the form wherever the pointer is over its
      // window, the bar included (Windows sends the wheel to the window
      // under the pointer when inactive windows scroll). Its point is in
      // screen coordinates, the same for the form.
      return SendMessageW(bar->owner, message, wParam, lParam);
    case WM_SETCURSOR:
      if (bar->hideCursor) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(control, BarControlProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

LRESULT CALLBACK BarHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (message == WM_MOUSEWHEEL) {
    // As over the control inside it (a top-level window passes the wheel to
    // no one by itself).
    if (BarState* bar = BarOf(window)) {
      return SendMessageW(bar->owner, message, wParam, lParam);
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterBarClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW host{};
  host.cbSize = sizeof host;
  host.lpfnWndProc = BarHostProc;
  host.hInstance = GetModuleHandleW(nullptr);
  host.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  host.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  host.lpszClassName = kBarHostClass;
  RegisterClassExW(&host);
}

}  // namespace

void PlaceBar(HWND owner) {
  FormState* form = StateOf(owner);
  if (form == nullptr || form->bar == nullptr) return;
  BarState* bar = BarOf(form->bar);
  RECT client;
  GetClientRect(owner, &client);
  POINT corner{0, client.bottom - bar->height};
  ClientToScreen(owner, &corner);
  const bool show = bar->visible && IsWindowVisible(owner) && !IsIconic(owner);
  SetWindowPos(form->bar, nullptr, corner.x, corner.y, client.right, bar->height,
               SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  MoveWindow(bar->control, 0, 0, client.right, bar->height, TRUE);
}

Handle CreateStatusBar(Handle owner, WindowEvents* events) {
  RegisterBarClasses();
  auto* ownerWindow = static_cast<HWND>(owner);
  FormState* form = StateOf(ownerWindow);
  if (form == nullptr) return nullptr;
  auto* bar = new BarState;
  bar->owner = ownerWindow;
  bar->events = events;
  bar->hideCursor = form->hideCursor;
  HWND host = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kBarHostClass, L"",
                              WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1, 1, ownerWindow, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (host == nullptr) {
    delete bar;
    return nullptr;
  }
  SetWindowLongPtrW(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bar));
  bar->control =
      CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                      WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0,
                      0, 1, 1, host, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetWindowSubclass(bar->control, BarControlProc, 1, reinterpret_cast<DWORD_PTR>(bar));
  form->bar = host;
  return host;
}

void DestroyStatusBar(Handle barHandle) {
  auto* host = static_cast<HWND>(barHandle);
  BarState* bar = BarOf(host);
  if (bar != nullptr) {
    if (FormState* form = StateOf(bar->owner)) form->bar = nullptr;
  }
  DestroyWindow(host);
  delete bar;
}

void UpdateStatusBar(Handle barHandle, Handle owner, int height, bool visible,
                     const std::vector<int>& rightEdges, const std::vector<std::string>& texts) {
  BarState* bar = BarOf(static_cast<HWND>(barHandle));
  if (bar == nullptr) return;
  bar->height = height;
  bar->visible = visible;
  std::vector<int> edges(rightEdges.begin(), rightEdges.end());
  if (edges.empty()) edges.push_back(-1);
  SendMessageW(bar->control, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (std::size_t i = 0; i < texts.size() && i < edges.size(); ++i) {
    const std::wstring text = Wide(texts[i]);
    wchar_t current[512] = L"";
    const LRESULT length = SendMessageW(bar->control, SB_GETTEXTLENGTHW, i, 0);
    if (LOWORD(length) < 512)
      SendMessageW(bar->control, SB_GETTEXTW, i, reinterpret_cast<LPARAM>(current));
    if (text != current) {
      SendMessageW(bar->control, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  PlaceBar(static_cast<HWND>(owner));
}

}  // namespace win32
