// The one file of the Win32 backend that includes <windows.h>: the window
// procedure, the status bar control, the message loop, timers, the message
// box, GDI and WGL, behind the neutral functions of win32.h.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#define UNICODE
#define _UNICODE
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/win32/win32.h"

namespace win32 {
namespace {

// Turns window messages into WindowEvents calls and wraps the window, timer, GDI and WGL calls
// behind opaque handles. FormState and BarState hang on their windows' GWLP_USERDATA, where the
// procedures and the public functions find them again. The main window comes first: a status bar
// reads its owner's FormState when created and again when destroyed, so it should go before its
// owner. DispatchOne drives it all, since input, painting and timer ticks arrive through
// dispatched messages. PlaceBar ties the two windows together, run after moves, size changes,
// showing and bar updates.
constexpr wchar_t kFormClass[] = L"VellumrigForm";
constexpr wchar_t kBarHostClass[] = L"VellumrigStatusBarHost";

// The explicit length keeps embedded nulls and leaves the terminator out of the count, so the
// string has exactly n characters. Empty input returns early because the conversion treats a
// length of zero as an error.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// What a main window keeps beside its procedure.
struct FormState {
  WindowEvents* events = nullptr;
  bool hideCursor = false;
  HBRUSH background = nullptr;
  // Set by CreateStatusBar and cleared by DestroyStatusBar; PlaceBar does nothing while it is
  // null.
  HWND bar = nullptr;  // the status bar's host popup, if any
};

// What a status bar's host keeps.
struct BarState {
  HWND owner = nullptr;
  HWND control = nullptr;
  WindowEvents* events = nullptr;
  // Copied from the owner's FormState when the bar is created; a later change there would not
  // reach it.
  bool hideCursor = false;
  int height = 0;  // pixels
  // The wish of the last UpdateStatusBar call, not the actual state: PlaceBar still hides the bar
  // while the owner is hidden or minimised.
  bool visible = false;
};

// Valid just for windows of kFormClass, whose user data holds a FormState. Null until WM_NCCREATE
// has stored it.
FormState* StateOf(HWND window) {
  return reinterpret_cast<FormState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

unsigned ShiftFromKeys() {
  unsigned s = 0;
  // The high bit of GetKeyState means held down, which makes the returned short negative. The
  // state belongs to the message being handled, not to the instant of the call.
  if (GetKeyState(VK_SHIFT) < 0) s |= kShift;
  if (GetKeyState(VK_MENU) < 0) s |= kAlt;
  if (GetKeyState(VK_CONTROL) < 0) s |= kCtrl;
  return s;
}

unsigned ShiftFromMouse(WPARAM flags) {
  // Mouse messages carry no flag for Alt, so the modifier keys are read from the keyboard and only
  // the buttons from the flags. On a release the flags no longer hold the released button: letting
  // go of the left one alone gives no kLeft.
  unsigned s = ShiftFromKeys();
  if (flags & MK_LBUTTON) s |= kLeft;
  if (flags & MK_RBUTTON) s |= kRight;
  if (flags & MK_MBUTTON) s |= kMiddle;
  return s;
}

// Keeps the bar's host over the bottom of its owner's client area.
void PlaceBar(HWND owner) {
  FormState* form = StateOf(owner);
  if (form == nullptr || form->bar == nullptr) return;
  auto* bar = reinterpret_cast<BarState*>(GetWindowLongPtrW(form->bar, GWLP_USERDATA));
  RECT client;
  GetClientRect(owner, &client);
  // The popup is placed in screen coordinates, so the corner is found in the client area first and
  // then converted. With a client height of 600 and a bar of 22 pixels it starts at client y 578.
  POINT corner{0, client.bottom - bar->height};
  ClientToScreen(owner, &corner);
  const bool show = bar->visible && IsWindowVisible(owner) && !IsIconic(owner);
  SetWindowPos(form->bar, nullptr, corner.x, corner.y, client.right, bar->height,
               SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  MoveWindow(bar->control, 0, 0, client.right, bar->height, TRUE);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // CreateMainWindow passes the FormState as the creation parameter. Storing it here lets the
    // messages that follow during creation find it; those that come before this one take the
    // default path below.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  FormState* state = StateOf(window);
  if (state == nullptr || state->events == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  WindowEvents* events = state->events;
  switch (message) {
    case WM_SIZE:
      // A minimised window reports a size of zero, which would reach the form as a real resize.
      if (wParam != SIZE_MINIMIZED) {
        events->Resized(LOWORD(lParam), HIWORD(lParam));
        PlaceBar(window);
      }
      return 0;
    case WM_WINDOWPOSCHANGED:
      PlaceBar(window);
      // The default handling must still run: it is what sends WM_SIZE and WM_MOVE, so returning
      // here would end the Resized calls above.
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint marks the damaged area as valid. Without it Windows would keep sending
      // WM_PAINT, even though the form draws without using the paint structure.
      BeginPaint(window, &paint);
      events->Paint();
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      // The picture covers the whole client area; erasing first would flicker.
      return 1;
    case WM_SETCURSOR:
      // Borders and caption keep their normal cursors. TRUE tells Windows the cursor is settled,
      // otherwise the class arrow would come back.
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
        // GetMonitorInfoW refuses a structure whose size is not filled in; on failure the default
        // limits stay.
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
          auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
          info->ptMaxPosition.x = monitor.rcMonitor.left - monitor.rcWork.left;
          info->ptMaxPosition.y = monitor.rcMonitor.top - monitor.rcWork.top;
          info->ptMaxSize.x = monitor.rcMonitor.right - monitor.rcMonitor.left;
          info->ptMaxSize.y = monitor.rcMonitor.bottom - monitor.rcMonitor.top;
          // The tracking limit also caps a maximised window, so it is raised to the monitor's size
          // where it is smaller, and never lowered.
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
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      // Buttons are numbered 0 for left, 1 for right and 2 for middle, as in the status bar's
      // right-button release.
      const int button = (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)   ? 0
                         : (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) ? 1
                                                                                  : 2;
      const bool down =
          message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
      events->Button(button, down, ShiftFromMouse(wParam), GET_X_LPARAM(lParam),
                     GET_Y_LPARAM(lParam));
      return 0;
    }
    case WM_MOUSEMOVE:
      events->Moved(ShiftFromMouse(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEWHEEL: {
      // Unlike the other mouse messages, the wheel gives screen coordinates. They are read as
      // signed because a monitor left of or above the primary one has negative positions.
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

// Sits in front of the status control's own procedure. The data is the BarState given to
// SetWindowSubclass, which must therefore outlive the control; what is not answered here goes on
// to DefSubclassProc.
LRESULT CALLBACK BarControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR data) {
  auto* bar = reinterpret_cast<BarState*>(data);
  switch (message) {
    case WM_RBUTTONUP: {
      // The bar keeps its clicks, but a drag must never outlive its button.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The form expects its own client coordinates. For a control whose top is at client y 578, a
      // release at (10, 5) reaches the form as (10, 583).
      MapWindowPoints(control, bar->owner, &at, 1);
      bar->events->Button(1, false, ShiftFromMouse(wParam), at.x, at.y);
      return 0;
    }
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
      // A subclass has to be removed before its window is gone. The procedure and the id 1 must
      // match those given to SetWindowSubclass, and the message still goes on to the control.
      RemoveWindowSubclass(control, BarControlProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

LRESULT CALLBACK BarHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The click is still delivered, but the main window stays active and keeps the keyboard.
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (message == WM_MOUSEWHEEL) {
    // As over the control inside it (a top-level window passes the wheel to
    // no one by itself).
    if (auto* bar = reinterpret_cast<BarState*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      return SendMessageW(bar->owner, message, wParam, lParam);
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Both creating functions call this, and the flag makes later calls do nothing. The common
// controls must be initialised before CreateStatusBar can use the status bar's class.
void RegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  // An own device context for OpenGL, kept from creation to destruction.
  form.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  form.lpfnWndProc = FormProc;
  form.hInstance = GetModuleHandleW(nullptr);
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.lpszClassName = kFormClass;
  RegisterClassExW(&form);
  WNDCLASSEXW host{};
  host.cbSize = sizeof host;
  host.lpfnWndProc = BarHostProc;
  host.hInstance = GetModuleHandleW(nullptr);
  host.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  host.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  host.lpszClassName = kBarHostClass;
  RegisterClassExW(&host);
}

// Ties a caller's timer id, the key in Timers, to the id Windows made up. Timers without a window
// cannot choose their own id, so both are needed.
struct Timer {
  UINT_PTR system = 0;  // SetTimer's id
  TimerTick tick = nullptr;
};
std::map<std::uintptr_t, Timer>& Timers() {
  static std::map<std::uintptr_t, Timer> timers;
  return timers;
}

// Windows reports its own id, so the table is searched for the caller's. A tick that finds no
// entry, as for a timer already stopped, is dropped.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR system, DWORD) {
  for (const auto& [id, timer] : Timers()) {
    if (timer.system == system) {
      timer.tick(id);
      // Leaves at once because the tick may start or stop timers, which changes the map being
      // walked.
      return;
    }
  }
}

}  // namespace

// The style's position and size describe the client area, and the frame is added around it. The
// FormState belongs to the window from here on and is freed by DestroyMainWindow, or at once if
// creation fails. Returns null on failure.
Handle CreateMainWindow(const WindowStyle& style, WindowEvents* events) {
  RegisterClasses();
  auto* state = new FormState;
  state->events = events;
  state->hideCursor = style.hideCursor;
  const DWORD windowStyle =
      (style.borderless ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  RECT frame{style.left, style.top, style.left + style.width, style.top + style.height};
  AdjustWindowRectEx(&frame, windowStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, kFormClass, Wide(style.title).c_str(), windowStyle, frame.left,
                                frame.top, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, GetModuleHandleW(nullptr), state);
  if (window == nullptr) {
    delete state;
    return nullptr;
  }
  // The style holds red in the high byte and COLORREF holds it in the low one. For 0x336699 the
  // parts are 0x33, 0x66 and 0x99, and the COLORREF is 0x00996633.
  const COLORREF rgb =
      RGB((style.background >> 16) & 0xFF, (style.background >> 8) & 0xFF, style.background & 0xFF);
  state->background = CreateSolidBrush(rgb);
  SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(state->background));
  return window;
}

void DestroyMainWindow(Handle window) {
  auto* hwnd = static_cast<HWND>(window);
  // Fetched first, since the handle is of no use after DestroyWindow. It is deleted last because
  // FormProc still reads it for the messages sent during destruction.
  FormState* state = StateOf(hwnd);
  DestroyWindow(hwnd);
  if (state != nullptr) {
    if (state->background != nullptr) DeleteObject(state->background);
    delete state;
  }
}

void SetTitle(Handle window, const std::string& title) {
  SetWindowTextW(static_cast<HWND>(window), Wide(title).c_str());
}

// Takes the bounds of the client area, as CreateMainWindow does, and works out the frame from the
// window's present styles. Stacking order and activation are left alone.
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
  // Until the owner is visible PlaceBar keeps the popup hidden, so it has to run again after
  // ShowWindow.
  PlaceBar(hwnd);
}

bool Visible(Handle window) { return IsWindowVisible(static_cast<HWND>(window)) != FALSE; }

void ClientSize(Handle window, int& width, int& height) {
  RECT client{};
  GetClientRect(static_cast<HWND>(window), &client);
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  width = client.right;
  height = client.bottom;
}

// Builds the popup host and the status control inside it, both one pixel in size and with the bar
// marked not visible; the first UpdateStatusBar gives it height, parts and a place. Returns null
// if the owner has no FormState or the host cannot be made.
Handle CreateStatusBar(Handle owner, WindowEvents* events) {
  RegisterClasses();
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
  // Stored after creation, so BarHostProc runs without a BarState until this line and has to test
  // for null.
  SetWindowLongPtrW(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bar));
  // The CCS styles stop the control from sizing and aligning itself to its parent, leaving its
  // bounds to PlaceBar.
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
  auto* bar = reinterpret_cast<BarState*>(GetWindowLongPtrW(host, GWLP_USERDATA));
  if (bar != nullptr) {
    // Unhooked before the window goes, so that a PlaceBar triggered meanwhile finds no bar. The
    // owner must still exist here. The BarState is deleted last, as the control's procedure uses
    // it until its end.
    if (FormState* form = StateOf(bar->owner)) form->bar = nullptr;
  }
  DestroyWindow(host);
  delete bar;
}

void UpdateStatusBar(Handle barHandle, Handle owner, int height, bool visible,
                     const std::vector<int>& rightEdges, const std::vector<std::string>& texts) {
  auto* host = static_cast<HWND>(barHandle);
  auto* bar = reinterpret_cast<BarState*>(GetWindowLongPtrW(host, GWLP_USERDATA));
  if (bar == nullptr) return;
  bar->height = height;
  bar->visible = visible;
  std::vector<int> edges(rightEdges.begin(), rightEdges.end());
  // An edge of -1 stretches a part to the right end of the bar, so without edges there is one part
  // over the full width. Texts beyond the last part are ignored.
  if (edges.empty()) edges.push_back(-1);
  SendMessageW(bar->control, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (std::size_t i = 0; i < texts.size() && i < edges.size(); ++i) {
    const std::wstring text = Wide(texts[i]);
    wchar_t current[512] = L"";
    const LRESULT length = SendMessageW(bar->control, SB_GETTEXTLENGTHW, i, 0);
    // The buffer has room for 511 characters and the terminator. A longer text is not read back;
    // current stays empty, and a non-empty new text is then set again.
    if (LOWORD(length) < 512)
      SendMessageW(bar->control, SB_GETTEXTW, i, reinterpret_cast<LPARAM>(current));
    // Setting a text makes the control redraw, so unchanged parts are skipped to avoid flicker.
    if (text != current) {
      SendMessageW(bar->control, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  PlaceBar(static_cast<HWND>(owner));
}

bool DispatchOne(bool wait) {
  MSG message;
  if (wait) {
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop. Without waiting,
    // false means that the queue was empty.
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) return false;
  } else if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    return false;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

// Looks ahead for a waiting close request or Escape without removing anything, so the message is
// still dispatched normally later.
bool ClosePending(Handle window) {
  auto* hwnd = static_cast<HWND>(window);
  // PeekMessage would also run messages that other threads send: not in
  // the middle of a frame.
  if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) != 0) return false;
  MSG message;
  if (PeekMessageW(&message, hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_NOYIELD)) return true;
  // Only the oldest waiting key press is looked at: with another key queued ahead of Escape the
  // answer is false.
  return PeekMessageW(&message, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD) &&
         message.wParam == VK_ESCAPE;
}

// Starting an id that already runs replaces its timer. The old one is stopped first, so after a
// failure, reported as 0, neither runs. The returned value is Windows' id, while StopTimer expects
// the caller's.
std::uintptr_t StartTimer(std::uintptr_t id, unsigned ms, TimerTick tick) {
  StopTimer(id);
  Timer timer;
  timer.tick = tick;
  timer.system = SetTimer(nullptr, 0, ms, OnTimer);
  if (timer.system == 0) return 0;
  Timers()[id] = timer;
  return timer.system;
}

void StopTimer(std::uintptr_t id) {
  auto it = Timers().find(id);
  if (it == Timers().end()) return;
  KillTimer(nullptr, it->second.system);
  Timers().erase(it);
}

void ShowMessageBox(Handle owner, const std::string& title, const std::string& text) {
  // The box runs its own message loop until it is closed, so the form's events and timer ticks can
  // arrive during this call.
  MessageBoxW(static_cast<HWND>(owner), Wide(text).c_str(), Wide(title).c_str(), MB_OK);
}

// Despite the Win32 function of the same name, this gives the context of the client area. For a
// main window CS_OWNDC makes it the same one on every call.
Handle GetWindowDC(Handle window) { return GetDC(static_cast<HWND>(window)); }

bool ReleaseWindowDC(Handle window, Handle dc) {
  return ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(dc)) != 0;
}

// Returns the 1-based index of the best format, or 0 if none fits. Of the flags only window
// drawing, OpenGL and double buffering are required; others are ignored.
int ChooseFormat(Handle dcHandle, std::uint32_t flags, int colorBits, int depthBits) {
  auto* dc = static_cast<HDC>(dcHandle);
  PIXELFORMATDESCRIPTOR pfd{};
  // Without a descriptor to fill, the call simply returns the highest format index.
  const int count = DescribePixelFormat(dc, 1, sizeof pfd, nullptr);
  const DWORD needed = flags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
  int best = 0;
  long bestScore = -1;
  for (int i = 1; i <= count; ++i) {
    if (DescribePixelFormat(dc, i, sizeof pfd, &pfd) == 0) continue;
    if ((pfd.dwFlags & needed) != needed || pfd.iPixelType != PFD_TYPE_RGBA) continue;
    if (pfd.iLayerType != PFD_MAIN_PLANE) continue;
    // A depth buffer always: the program's depth mode needs one, asked or not.
    if (pfd.cDepthBits == 0 || pfd.cDepthBits < depthBits) continue;
    if (pfd.cColorBits < colorBits) continue;
    // Best: the driver's own (not the generic software one), true colour,
    // a 24-bit depth buffer, and nothing unasked for; the earliest on ties.
    long score = 0;
    // A driver format with 32 colour bits, 24 depth bits and 8 stencil bits scores 1000 + 100 + 20
    // - 8 = 1112; the same from the generic software scores 112.
    if (!(pfd.dwFlags & PFD_GENERIC_FORMAT) || (pfd.dwFlags & PFD_GENERIC_ACCELERATED))
      score += 1000;
    if (pfd.cColorBits >= 24) score += 100;
    if (pfd.cDepthBits == 24)
      score += 20;
    else if (pfd.cDepthBits > 24)
      score += 10;
    score -= pfd.cStencilBits + pfd.cAccumBits + pfd.cAuxBuffers;
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

// A given descriptor must hold at least 40 readable bytes, which are copied. With null, Windows'
// own description of the format is used. A window's pixel format can be set only once.
bool SetFormat(Handle dc, int format, const void* descriptor) {
  PIXELFORMATDESCRIPTOR pfd{};
  static_assert(sizeof pfd == 40, "the descriptor is 40 bytes");
  if (descriptor != nullptr) {
    std::memcpy(&pfd, descriptor, sizeof pfd);
  } else {
    DescribePixelFormat(static_cast<HDC>(dc), format, sizeof pfd, &pfd);
  }
  return ::SetPixelFormat(static_cast<HDC>(dc), format, &pfd) != FALSE;
}

bool SwapBuffers(Handle dc) { return ::SwapBuffers(static_cast<HDC>(dc)) != FALSE; }

Handle CreateGlContext(Handle dc) { return wglCreateContext(static_cast<HDC>(dc)); }

bool MakeGlCurrent(Handle dc, Handle context) {
  return wglMakeCurrent(static_cast<HDC>(dc), static_cast<HGLRC>(context)) != FALSE;
}

bool DeleteGlContext(Handle context) {
  return wglDeleteContext(static_cast<HGLRC>(context)) != FALSE;
}

void* GlProcAddress(const char* name) {
  // Needs a current GL context, and the address found may hold just for that context's pixel
  // format.
  PROC proc = wglGetProcAddress(name);
  const auto value = reinterpret_cast<std::intptr_t>(proc);
  // Some drivers answer small numbers instead of null for names they lack.
  if (value >= -1 && value <= 3) {
    // OpenGL 1.1's own functions come from the library itself.
    HMODULE library = GetModuleHandleW(L"opengl32.dll");
    proc = library != nullptr ? GetProcAddress(library, name) : nullptr;
  }
  return reinterpret_cast<void*>(proc);
}

// Paints nothing itself: it marks the client area, and a later WM_PAINT calls the form's Paint.
void Invalidate(Handle window) { InvalidateRect(static_cast<HWND>(window), nullptr, FALSE); }

// Wraps to zero after about 49.7 days. Unsigned subtraction still gives the right span: from
// 0xFFFFFFF0 to 0x10 is 32 milliseconds.
std::uint32_t TickCount() { return GetTickCount(); }

bool CaptureClient(Handle window, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  auto* hwnd = static_cast<HWND>(window);
  if (!IsWindowVisible(hwnd)) return false;
  RECT client{};
  GetClientRect(hwnd, &client);
  width = client.right;
  height = client.bottom;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
    GdiFlush();
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, old);
    if (ok) {
      const auto* bgra = static_cast<const std::uint8_t*>(bits);
      rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
      // Rows of 32-bit pixels have no padding, so one index serves the whole picture. Blue comes
      // first in memory: pixel 1 takes its red from byte 6 and writes it to rgb[3].
      for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        rgb[i * 3 + 0] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4 + 0];
      }
    }
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(hwnd, screen);
  return ok;
}

char DecimalSeparator() {
  wchar_t separator[8] = L"";
  // A lone comma gives length 2, the terminator included, and is returned as it is.
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) == 2 &&
      separator[0] > 0 && separator[0] < 0x80) {
    return static_cast<char>(separator[0]);
  }
  return '.';
}

std::string ProgramName() {
  wchar_t path[MAX_PATH] = L"";
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  const std::size_t slash = name.find_last_of(L"\\/");
  // The folder goes before the dot is sought, so a dot in a folder's name cannot cut the path
  // short.
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return Narrow(name);
}

void WriteError(const std::string& line) {
  // The fixed format prints percent signs in the line as they are.
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace win32
