// The contract between the portable part of the layer and a window-system
// backend: everything a backend supplies is declared here, and nothing a
// backend defines is declared anywhere else.
//
// The portable part (platform/*.cpp) implements the application object,
// forms, the timers' and status bars' models, the delivery of events to
// forms (window.h) and the error sink (report.h). One backend at a time
// supplies what is below (platform/win32/ on Windows; on Linux the one
// window_system.h chooses at start-up, platform/x11/ or platform/wayland/,
// behind a table of entry points), and its windows derive from FormWindow
// (window.h), whose pure virtual functions are the window's native side.
// Nothing outside platform/ includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/winapi.h"

namespace platform {

// One panel of a status bar as a backend draws it.
struct PanelLayout {
  int width = 50;  // pixels; the last panel runs to the bar's right end
  std::string text;
  int right = -1;  // right edge in bar pixels, -1 for the last panel
  bool operator==(const PanelLayout& o) const {
    return width == o.width && text == o.text && right == o.right;
  }
};

// A form's status bar as a backend draws it.
struct StatusBarLayout {
  bool visible = false;
  int height = 0;  // pixels
  std::vector<PanelLayout> panels;
};

// The status bar's side in the backend.
class StatusBarPeer {
 public:
  virtual ~StatusBarPeer() = default;
  // The form's status bar shows `layout` from now on: given once when the
  // peer is set, and again whenever panels, texts or visibility change.
  virtual void StatusBarChanged(const StatusBarLayout& layout) = 0;
};

// A form's window, as the form sees it.
class WindowPeer : public StatusBarPeer {
 public:
  virtual HWND Handle() = 0;
  virtual void CaptionChanged() = 0;
  // The form's restored position or size changed.
  virtual void BoundsChanged() = 0;
  // Shows the window as the form's WindowState and BorderStyle say. Only the
  // first call has an effect; the window stays shown until it is destroyed.
  virtual void Show() = 0;
  // True once Show has been called.
  virtual bool Shown() const = 0;
  // True while the window is mapped on screen.
  virtual bool Showing() const = 0;
};

// --- Connection ---------------------------------------------------------------

// Opens the window system (once); without one the program ends through Fatal.
void ConnectBackend();
void DisconnectBackend();
// The executable's name, for titles and messages.
std::string ProgramName();

// --- Windows ------------------------------------------------------------------

// The peer of `form`: a FormWindow of the backend (window.h).
std::unique_ptr<WindowPeer> CreateWindowPeer(TForm& form);

// --- The loop -----------------------------------------------------------------

// Runs the message loop until `main` is closing.
void RunMessageLoop(TForm& main);
// Handles what is pending without waiting.
void ProcessPendingMessages();
// The modal box of ShowMessage, owned by `owner` (or by nothing). While it is
// open, input to the forms' windows follows FormWindow::ModalBox.
void RunMessageBox(TForm* owner, const std::string& title, const std::string& text);
// A timer was made, or its interval or enabled flag changed: a fresh
// interval starts now. TimerGone comes from its destructor.
void TimerChanged(TTimer& timer);
void TimerGone(TTimer& timer);
// Whether the window system holds, not yet handled, a request that closes
// `main`: the window manager's close, or a key for which main->ClosesOnKey
// is true (unless a modal box is open). Only looks, as QuitPending
// describes. For the embedded saver's form on a window another client made
// (saver_window.h), also that window gone.
bool CloseRequestQueued(TForm* main);
// A termination signal has come and the loop has not yet taken it. Systems
// without such signals answer false.
bool StopSignalPending();

// --- OpenGL (the rest of the binding is FormWindow's, window.h) ----------------

// Makes no context current on the calling thread.
void GlReleaseCurrent();
void GlDeleteContext(void* context);
PROC GlProcAddress(const char* name);

// --- System services ------------------------------------------------------------

// The decimal separator of the user's locale, '.' when it is not one
// character or the locale is unknown (see LocaleDecimalSeparator).
char SystemDecimalSeparator();
// Milliseconds from an arbitrary fixed origin (see GetTickCount).
std::uint32_t TickCount();

}  // namespace platform
