// A form's window on Win32: the window procedure's events (win32.h) as
// FormWindow's deliveries, and its OpenGL binding on WGL.
#pragma once

#include "platform/saver_window.h"
#include "platform/win32/win32.h"
#include "platform/window.h"

namespace platform {

class Win32Window : public FormWindow, public win32::WindowEvents {
 public:
  explicit Win32Window(TForm& form);
  ~Win32Window() override;

  // The live window behind a handle, or null. Every window of this backend
  // is a Win32Window.
  static Win32Window* FromHandle(HWND handle) {
    return static_cast<Win32Window*>(FormWindow::FromHandle(handle));
  }
  // The window as Windows knows it (its HWND, through win32.h).
  win32::Handle hwnd() const { return window_; }

  // The saver's window, when useSaverWindow asked for one: takes the target
  // (once) and says whether there was one.
  static bool TakeSaverTarget(SaverTarget& target);

  // WindowPeer
  void CaptionChanged() override;
  void BoundsChanged() override;
  void Show() override;
  bool Shown() const override { return shown_; }
  bool Showing() const override;
  void StatusBarChanged(const StatusBarLayout& layout) override;

  // FormWindow's native side.
  void Invalidate() override;
  bool CaptureClient(int& width, int& height, std::vector<std::uint8_t>& rgb) override;
  bool GlGetDc(void*& dc) override;
  bool GlReleaseDc(void* dc) override;
  int GlChooseFormat(void* dc, const PIXELFORMATDESCRIPTOR& request, std::string& why) override;
  bool GlSetFormat(void* dc, int format, const PIXELFORMATDESCRIPTOR* request,
                   std::string& why) override;
  void* GlCreateContext(void* dc, std::string& why) override;
  bool GlMakeCurrent(void* dc, void* context, std::string& why) override;
  bool GlSwap(void* dc) override;

  // win32::WindowEvents
  void Resized(int width, int height) override;
  void Paint() override;
  void KeyDown(unsigned key, unsigned shift) override;
  bool Button(int button, bool down, unsigned shift, int x, int y, bool onBar) override;
  void Moved(unsigned shift, int x, int y) override;
  void Wheel(int delta, unsigned shift, int x, int y) override;
  void CloseRequested() override;

 private:
  win32::Handle window_ = nullptr;
  win32::Handle bar_ = nullptr;
  bool shown_ = false;
  bool saver_ = false;        // a screen saver's window: its place and size are its own
  bool traceFrames_ = false;  // win32::TraceFrame before each swap
  bool resized_ = false;      // a resize reached the form since Show began
};

// The Win32 table's saver slots (backend.h, saver_window.cpp); Windows has
// no termination signal to raise, so its raiseStopSignal stays null.
void Win32UseSaverWindow(const SaverTarget& target);
std::vector<SaverViewport> Win32SaverViewports(int width, int height);

}  // namespace platform
