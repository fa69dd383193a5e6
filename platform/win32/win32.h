// The Windows calls the Win32 backend makes, in neutral types: the one
// interface between the backend's two kinds of files.
//
// The platform's own API (winapi.h, forms.h) uses names that <windows.h>
// also defines (HWND, HDC, GetDC...), so no file sees both. The files that
// implement the platform's API include this header and never <windows.h>;
// the files that include <windows.h> implement it, one job each:
// window_proc.cpp (the main window), status_bar.cpp, message_loop.cpp (the
// loop, timers, the message box), wgl.cpp (pixel formats and OpenGL
// contexts), system.cpp (capture, locale, program name), registry.cpp (the
// user's values) and settings_dialog.cpp (the saver's settings). Handles
// are passed as opaque pointers, text as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace win32 {

using Handle = void*;  // an HWND, HDC or HGLRC, as the function says

// What the main window's procedure reports, in the order Windows sends it.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void Resized(int width, int height) = 0;  // client pixels
  virtual void Paint() = 0;
  // `key` is the virtual-key code; `shift` the modifier and button bits of
  // ShiftBits below.
  virtual void KeyDown(unsigned key, unsigned shift) = 0;
  // `button` 0 left, 1 right, 2 middle; client pixels. `onBar`: the button
  // went to the status bar, which keeps it when the answer is false.
  virtual bool Button(int button, bool down, unsigned shift, int x, int y, bool onBar) = 0;
  virtual void Moved(unsigned shift, int x, int y) = 0;
  // `delta` in wheel units (120 a notch), positive away from the user.
  virtual void Wheel(int delta, unsigned shift, int x, int y) = 0;
  virtual void CloseRequested() = 0;
};

// Bits of the `shift` values above.
constexpr unsigned kShift = 1u << 0;
constexpr unsigned kAlt = 1u << 1;
constexpr unsigned kCtrl = 1u << 2;
constexpr unsigned kLeft = 1u << 3;
constexpr unsigned kRight = 1u << 4;
constexpr unsigned kMiddle = 1u << 5;

struct WindowStyle {
  int left = 0, top = 0;         // restored position, screen pixels
  int width = 0, height = 0;     // restored client size, pixels
  bool borderless = false;       // a popup: no caption, no frame
  bool hideCursor = false;       // no pointer over the client area
  std::uint32_t background = 0;  // 0xRRGGBB
  std::string title;
  // A screen saver's window (saver_window.h), whose place and size are its
  // own: with `parent`, a child window filling that window's client area (a
  // window of another program), taking no input and never the focus,
  // following its size and closing (CloseRequested) when it goes; with
  // `fullScreenSaver`, a topmost popup over the virtual screen, closing on
  // the user's return.
  Handle parent = nullptr;
  bool fullScreenSaver = false;
};

// Creates the (hidden) main window; `events` hears its messages until
// DestroyMainWindow. Null when Windows refuses.
Handle CreateMainWindow(const WindowStyle& style, WindowEvents* events);
void DestroyMainWindow(Handle window);
void SetTitle(Handle window, const std::string& title);
// Moves and sizes a window that is not shown yet to its restored geometry.
void SetRestoredBounds(Handle window, int left, int top, int width, int height);
// Shows the window maximised over its whole monitor (its taskbar too) or at
// its restored geometry, and gives it the focus.
void Show(Handle window, bool maximised);
// A screen saver's window: a preview shown without activation, a full-screen
// saver on top and active.
void ShowSaver(Handle window);
bool Visible(Handle window);
void ClientSize(Handle window, int& width, int& height);

// The status bar: a comctl32 status control in a borderless popup owned by
// the main window, kept over the bottom of its client area (a child control
// over an OpenGL window is not drawn on every system). The wheel over it goes
// to the main window's procedure, as over the rest of the main window; its
// buttons are offered to `events` (WindowEvents::Button, `onBar`).
Handle CreateStatusBar(Handle owner, WindowEvents* events);
void DestroyStatusBar(Handle bar);
// Right edges of the panels, -1 for one that runs to the end; texts per panel.
void UpdateStatusBar(Handle bar, Handle owner, int height, bool visible,
                     const std::vector<int>& rightEdges, const std::vector<std::string>& texts);

// The message loop. Dispatches one message, waiting for one when `wait`;
// false when there was none to take.
bool DispatchOne(bool wait);
// Whether a close of `window` waits in the queue (WM_CLOSE); otherwise
// `key` is the virtual-key code of the next key pressed on it, 0 when none.
// Looks without taking anything.
bool ClosePending(Handle window, unsigned& key);

// Thread timers: `tick(id)` runs from the message loop (and from modal
// loops such as a message box's) every `ms` milliseconds. Starting one
// stops the timer `id` first; the answer is the system's id of the new
// one, or 0 when Windows refuses it (then no timer `id` runs).
using TimerTick = void (*)(std::uintptr_t id);
std::uintptr_t StartTimer(std::uintptr_t id, unsigned ms, TimerTick tick);
void StopTimer(std::uintptr_t id);

// The modal message box of the system with an OK button; the owner takes
// no input until it is dismissed, timers and paints go on.
void ShowMessageBox(Handle owner, const std::string& title, const std::string& text);

// Device contexts, pixel formats and OpenGL contexts.
Handle GetWindowDC(Handle window);
bool ReleaseWindowDC(Handle window, Handle dc);
// The format that best gives a window an OpenGL double-buffered RGBA buffer
// with a depth buffer (`flags` of the request must all be offered); 0 when
// there is none.
int ChooseFormat(Handle dc, std::uint32_t flags, int colorBits, int depthBits);
// `descriptor` is a 40-byte PIXELFORMATDESCRIPTOR.
bool SetFormat(Handle dc, int format, const void* descriptor);
bool SwapBuffers(Handle dc);
// Writes one line on standard error about every 20th frame about to be
// shown (its size, its number of distinct colours and a checksum of its
// pixels), read from the back buffer of the current context: for tests
// where no picture of the window can be taken from outside.
void TraceFrame(int width, int height);
Handle CreateGlContext(Handle dc);
bool MakeGlCurrent(Handle dc, Handle context);
bool DeleteGlContext(Handle context);
void* GlProcAddress(const char* name);
void Invalidate(Handle window);
std::uint32_t TickCount();

// The window's client area as the screen shows it, 8-bit RGB rows top down.
bool CaptureClient(Handle window, int& width, int& height, std::vector<std::uint8_t>& rgb);

// Rectangles in pixels, left and top from the virtual screen's corner.
struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
};
// The virtual screen (every monitor), its left and top in screen pixels.
ScreenRect VirtualScreen();
// The monitors, from the virtual screen's corner.
std::vector<ScreenRect> Monitors();
// Whether `handle` is a handle of a live window of any program.
bool LiveWindow(std::uint64_t handle);
// Makes the named mutex of the session; false when it existed already.
bool CreateNamedMutex(const std::string& name);
// GetCommandLineW's, in UTF-16.
std::u16string CommandLine();

// Values of a key of HKEY_CURRENT_USER (`key`, e.g. "Software\\X"), by name.
struct UserDword {
  enum Type { kMissing, kDword, kOther };  // kOther: there, but no REG_DWORD
  Type type = kMissing;
  std::uint32_t value = 0;
};
std::vector<UserDword> ReadUserDwords(const std::string& key,
                                      const std::vector<std::string>& names);
// Makes the key when it is missing and writes each value as a REG_DWORD;
// false when Windows refuses any of it.
bool WriteUserDwords(const std::string& key,
                     const std::vector<std::pair<std::string, std::uint32_t>>& values);

// A modal dialog of sliders (trackbars) and check boxes, one a row in this
// order, over a Defaults, an OK and a Cancel button, owned by `owner` (null:
// the desktop). Labels have their mnemonics after "&"; Enter is OK, Esc is
// Cancel. `valueText` gives the text beside a slider at a position.
struct DialogControl {
  bool slider = false;
  std::string label;
  int min = 0, max = 1, page = 1;  // a check box: 0 clear, 1 ticked
  int position = 0, defaultPosition = 0;
};
struct DialogLayout {
  std::string title;
  std::vector<DialogControl> controls;
  std::function<std::string(std::size_t control, int position)> valueText;
};
// 1 for OK, with each control's `position` as the user left it; 0 for
// Cancel (or the dialog closed), nothing changed; -1 when Windows refuses
// the dialog.
int RunSettingsDialog(Handle owner, DialogLayout& dialog);

// The user's decimal separator, or '.' when it is not one character.
char DecimalSeparator();
std::string ProgramName();

}  // namespace win32
