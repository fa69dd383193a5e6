// What a window-system backend gives the portable part of the layer.
//
// forms.cpp implements the application object, forms, timers and the status
// bar's model once; exactly one backend (platform/x11/ or platform/win32/)
// supplies the windows, the message loop, the timers' clock, the message box
// and the error sink behind them. Nothing outside platform/ includes this.
#pragma once

#include <memory>
#include <string>

#include "platform/forms.h"

namespace platform {

class StatusBarPeer {
 public:
  virtual ~StatusBarPeer() = default;
  // The bar's visibility, height, panels or texts changed.
  virtual void StatusBarChanged() = 0;
};

// A form's window.
class WindowPeer : public StatusBarPeer {
 public:
  virtual HWND Handle() = 0;
  virtual void CaptionChanged() = 0;
  // The form's restored position or client size changed (before it is shown).
  virtual void BoundsChanged() = 0;
  // Shows the window as the form's state and border ask; the resize this
  // causes reaches the form before its first paint.
  virtual void Show() = 0;
  // Show() was called.
  virtual bool Shown() const = 0;
  // The window is on screen now.
  virtual bool Showing() const = 0;
};

// Opens the window system (once); without one the program ends through Fatal.
void ConnectBackend();
void DisconnectBackend();
std::unique_ptr<WindowPeer> CreateWindowPeer(TForm& form);

// Runs the message loop until `main` is closing.
void RunMessageLoop(TForm& main);
// Handles what is pending without waiting.
void ProcessPendingMessages();
// The modal box of ShowMessage, owned by `owner` (or by nothing).
void RunMessageBox(TForm* owner, const std::string& title, const std::string& text);

// A timer was made, or its interval or enabled flag changed: a fresh
// interval starts now. TimerGone comes from its destructor.
void TimerChanged(TTimer& timer);
void TimerGone(TTimer& timer);

// The executable's name, for titles and messages.
std::string ProgramName();
// Ends the program: one line "<program>: <message>" on stderr, status 1.
[[noreturn]] void Fatal(const std::string& message);

}  // namespace platform
