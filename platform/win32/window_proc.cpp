// The main window: its class and procedure, which turns Windows' messages
// into WindowEvents calls (input, size, paint, close), hides the pointer
// and lets a borderless window maximise over its whole monitor; creating,
// showing and asking about it.
#include <windows.h>

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/main_window.h"
#include "platform/win32/text.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

constexpr wchar_t kFormClass[] = L"VellumrigForm";

// The preview's look at its host window: whether it is still there, and its
// size. Often enough that the preview ends well within a second of the host.
constexpr UINT_PTR kHostTimer = 1;
constexpr UINT kHostCheckMs = 100;

// Pointer moves up to this far (pixels, in either direction) from where the
// full-screen saver first saw the pointer are jitter.
constexpr int kPointerJitter = 3;

void FollowHost(HWND window, const FormState& state) {
  if (!IsWindow(state.parent)) {
    state.events->CloseRequested();
    return;
  }
  RECT host{}, own{};
  GetClientRect(state.parent, &host);
  GetClientRect(window, &own);
  if (host.right != own.right || host.bottom != own.bottom) {
    SetWindowPos(window, nullptr, 0, 0, host.right, host.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
}

// What a screen saver's window does with `message` instead of what a form's
// does; false when it does what a form's does.
bool SaverMessage(HWND window, FormState& state, UINT message, WPARAM wParam, LPARAM lParam,
                  LRESULT& result) {
  result = 0;
  if (state.parent != nullptr) {
    switch (message) {
      case WM_TIMER:
        if (wParam != kHostTimer) return false;
        FollowHost(window, state);
        return true;
      case WM_MOUSEACTIVATE:
        result = MA_NOACTIVATE;
        return true;
      case WM_DESTROY:
        // Destroyed with its host, which Windows does to a child.
        state.events->CloseRequested();
        return false;
      default:
        return false;
    }
  }
  if (!state.fullScreenSaver) return false;
  int button = 0;
  bool down = false;
  if (ButtonOf(message, button, down)) {
    if (down) state.events->CloseRequested();
    return true;
  }
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_XBUTTONDOWN:
      state.events->CloseRequested();
      return true;
    case WM_MOUSEMOVE: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(window, &at);
      if (!state.pointerSeen) {
        state.pointerSeen = true;
        state.firstPointer = at;
      }
      const int dx = at.x - state.firstPointer.x, dy = at.y - state.firstPointer.y;
      const bool moved = std::abs(dx) > kPointerJitter || std::abs(dy) > kPointerJitter;
      if (state.tracePointer) {
        std::fprintf(stderr, "pointer %ld %ld %s\n", at.x, at.y, moved ? "moved" : "still");
        std::fflush(stderr);
      }
      if (moved) state.events->CloseRequested();
      return true;
    }
    case WM_ACTIVATEAPP:
      if (!wParam) state.events->CloseRequested();
      return false;
    case WM_ENDSESSION:
      if (wParam) state.events->CloseRequested();
      return true;
    case WM_SYSCOMMAND:
      // Windows' own request to start a screen saver: this one runs.
      return (wParam & 0xFFF0) == SC_SCREENSAVE;
    default:
      return false;
  }
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  FormState* state = StateOf(window);
  if (state == nullptr || state->events == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    // The window's state goes with it, whoever destroyed it.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (state->parent != nullptr) KillTimer(window, kHostTimer);
    if (state->background != nullptr) DeleteObject(state->background);
    delete state;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT result = 0;
  if (SaverMessage(window, *state, message, wParam, lParam, result)) return result;
  WindowEvents* events = state->events;
  int button = 0;
  bool down = false;
  if (ButtonOf(message, button, down)) {
    events->Button(button, down, ShiftFromMouse(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                   false);
    return 0;
  }
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        events->Resized(LOWORD(lParam), HIWORD(lParam));
        PlaceBar(window);
      }
      return 0;
    case WM_WINDOWPOSCHANGED:
      PlaceBar(window);
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      events->Paint();
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      // The picture covers the whole client area; erasing first would flicker.
      return 1;
    case WM_SETCURSOR:
      if (state->hideCursor && LOWORD(lParam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_GETMINMAXINFO: {
      // A borderless window maximises over its whole monitor, taskbar
      // included, as a screen saver must; Windows would stop at the work area.
      if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION)) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
          auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
          info->ptMaxPosition.x = monitor.rcMonitor.left - monitor.rcWork.left;
          info->ptMaxPosition.y = monitor.rcMonitor.top - monitor.rcWork.top;
          info->ptMaxSize.x = monitor.rcMonitor.right - monitor.rcMonitor.left;
          info->ptMaxSize.y = monitor.rcMonitor.bottom - monitor.rcMonitor.top;
          info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, info->ptMaxSize.x);
          info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, info->ptMaxSize.y);
          return 0;
        }
      }
      break;
    }
    case WM_KEYDOWN:
      events->KeyDown(static_cast<unsigned>(wParam), ShiftFromKeys());
      return 0;
    case WM_SYSKEYDOWN:
      // F10 and Alt combinations; Alt+F4 still closes through the system.
      events->KeyDown(static_cast<unsigned>(wParam), ShiftFromKeys());
      break;
    case WM_MOUSEMOVE:
      events->Moved(ShiftFromMouse(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEWHEEL: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(window, &at);
      events->Wheel(GET_WHEEL_DELTA_WPARAM(wParam), ShiftFromMouse(GET_KEYSTATE_WPARAM(wParam)),
                    at.x, at.y);
      return 0;
    }
    case WM_CLOSE:
      // The form decides: the message loop ends and the form is destroyed.
      events->CloseRequested();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterFormClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  // An own device context for OpenGL, kept from creation to destruction.
  form.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  form.lpfnWndProc = FormProc;
  form.hInstance = GetModuleHandleW(nullptr);
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.lpszClassName = kFormClass;
  RegisterClassExW(&form);
}

}  // namespace

FormState* StateOf(HWND window) {
  return reinterpret_cast<FormState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

unsigned ShiftFromKeys() {
  unsigned s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= kShift;
  if (GetKeyState(VK_MENU) < 0) s |= kAlt;
  if (GetKeyState(VK_CONTROL) < 0) s |= kCtrl;
  return s;
}

unsigned ShiftFromMouse(WPARAM flags) {
  unsigned s = ShiftFromKeys();
  if (flags & MK_LBUTTON) s |= kLeft;
  if (flags & MK_RBUTTON) s |= kRight;
  if (flags & MK_MBUTTON) s |= kMiddle;
  return s;
}

bool ButtonOf(UINT message, int& button, bool& down) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      button = 0;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      button = 1;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      button = 2;
      break;
    default:
      return false;
  }
  down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
  return true;
}

Handle CreateMainWindow(const WindowStyle& style, WindowEvents* events) {
  RegisterFormClass();
  auto* state = new FormState;
  state->events = events;
  state->hideCursor = style.hideCursor;
  auto* parent = static_cast<HWND>(style.parent);
  DWORD windowStyle =
      (style.borderless ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  DWORD extendedStyle = 0;
  RECT frame{style.left, style.top, style.left + style.width, style.top + style.height};
  if (parent != nullptr) {
    // Disabled: the host's window gets the input over it, and it is never
    // activated or given the focus.
    state->parent = parent;
    windowStyle = WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS;
    GetClientRect(parent, &frame);
  } else if (style.fullScreenSaver) {
    state->fullScreenSaver = true;
    state->hideCursor = true;
    state->tracePointer = std::getenv("VELLUMRIG_TRACE_POINTER") != nullptr;
    // Where the pointer is as the saver starts: the move Windows reports as
    // the window appears under it is no move.
    state->pointerSeen = GetCursorPos(&state->firstPointer) != FALSE;
    windowStyle = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    extendedStyle = WS_EX_TOPMOST;
    const ScreenRect screen = VirtualScreen();
    frame = RECT{screen.left, screen.top, screen.left + screen.width, screen.top + screen.height};
  } else {
    AdjustWindowRectEx(&frame, windowStyle, FALSE, 0);
  }
  HWND window =
      CreateWindowExW(extendedStyle, kFormClass, Wide(style.title).c_str(), windowStyle, frame.left,
                      frame.top, frame.right - frame.left, frame.bottom - frame.top, parent,
                      nullptr, GetModuleHandleW(nullptr), state);
  if (window == nullptr) {
    delete state;
    return nullptr;
  }
  const COLORREF rgb =
      RGB((style.background >> 16) & 0xFF, (style.background >> 8) & 0xFF, style.background & 0xFF);
  state->background = CreateSolidBrush(rgb);
  SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(state->background));
  if (parent != nullptr) SetTimer(window, kHostTimer, kHostCheckMs, nullptr);
  return window;
}

// Its state goes with WM_NCDESTROY; a preview's window may be gone already,
// destroyed with its host.
void DestroyMainWindow(Handle window) {
  auto* hwnd = static_cast<HWND>(window);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

void SetTitle(Handle window, const std::string& title) {
  SetWindowTextW(static_cast<HWND>(window), Wide(title).c_str());
}

void SetRestoredBounds(Handle window, int left, int top, int width, int height) {
  auto* hwnd = static_cast<HWND>(window);
  RECT frame{left, top, left + width, top + height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  SetWindowPos(hwnd, nullptr, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Show(Handle window, bool maximised) {
  auto* hwnd = static_cast<HWND>(window);
  ShowWindow(hwnd, maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  PlaceBar(hwnd);
}

void ShowSaver(Handle window) {
  auto* hwnd = static_cast<HWND>(window);
  const FormState* state = StateOf(hwnd);
  if (state != nullptr && state->parent != nullptr) {
    ShowWindow(hwnd, SW_SHOWNA);
    return;
  }
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
}

bool Visible(Handle window) { return IsWindowVisible(static_cast<HWND>(window)) != FALSE; }

void ClientSize(Handle window, int& width, int& height) {
  RECT client{};
  GetClientRect(static_cast<HWND>(window), &client);
  width = client.right;
  height = client.bottom;
}

void Invalidate(Handle window) { InvalidateRect(static_cast<HWND>(window), nullptr, FALSE); }

}  // namespace win32
