// A form's window on Win32: the form's side of the window procedure.
#pragma once

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/win32/win32.h"

// Ties one form to one system window: it takes the form's changes through WindowPeer and the
// window procedure's events through WindowEvents. The object itself serves as the program's HWND,
// which this empty base makes possible, while system() gives the real window for win32 calls.
struct NativeWindowHandle {};

namespace platform {

class Win32Window : public NativeWindowHandle, public WindowPeer, public win32::WindowEvents {
 public:
  explicit Win32Window(TForm& form);
  ~Win32Window() override;
  // The object's address is its handle, so a copy would be a different window to FromHandle.
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  static Win32Window* FromHandle(HWND handle);  // null unless live
  win32::Handle system() const { return window_; }

  HWND Handle() override { return this; }
  void CaptionChanged() override;
  void BoundsChanged() override;
  void Show() override;
  bool Shown() const override { return shown_; }
  bool Showing() const override;
  void StatusBarChanged() override;

  void Resized(int width, int height) override;
  void Paint() override;
  void KeyDown(unsigned key, unsigned shift) override;
  void Button(int button, bool down, unsigned shift, int x, int y) override;
  void Moved(unsigned shift, int x, int y) override;
  void Wheel(int delta, unsigned shift, int x, int y) override;
  void CloseRequested() override;

 private:
  // A reference, not owned: the form must outlive this window.
  TForm& form_;
  win32::Handle window_ = nullptr;
  win32::Handle bar_ = nullptr;
  // What Shown() answers, without asking Windows.
  bool shown_ = false;
  bool resized_ = false;  // a resize reached the form since Show began
  WheelAccumulator wheel_;
};

}  // namespace platform
