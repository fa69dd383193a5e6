// A form's X window, with its status bar, and the event loop that feeds forms
// and timers.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/forms.h"
#include "platform/input.h"
#include "platform/screen_layout.h"
#include "platform/winapi.h"
#include "platform/x11/gl_drawable.h"

struct NativeWindowHandle {};

namespace platform {

class StatusBarView;

class NativeWindow : public NativeWindowHandle, public WindowPeer {
 public:
  explicit NativeWindow(TForm& form);
  ~NativeWindow() override;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  static NativeWindow* FromHandle(HWND handle);  // null unless live

  TForm& form() { return form_; }
  Window xid() const { return window_; }
  // What GL draws into: the window, or a child where it is larger than GL
  // draws.
  GlDrawable& gl() { return gl_; }
  VisualID visualId() const { return visualId_; }
  // Recreates the X window with another visual; only before it is shown.
  bool Recreate(Visual* visual, int depth);

  HWND Handle() override { return this; }
  void CaptionChanged() override;
  // Moves and sizes the X window to the form's restored geometry.
  void BoundsChanged() override;
  void Show() override;
  bool Shown() const override { return shown_; }
  bool Showing() const override { return mapped_; }
  void Invalidate() { needsPaint_ = true; }
  bool NeedsPaint() const { return needsPaint_ && mapped_; }
  void Paint();
  // Shown, but not painted yet; the loop clock's time of Show() (ms).
  bool FirstPaintOwed() const { return shown_ && !painted_; }
  std::uint64_t ShownAt() const { return shownAt_; }
  // True when the event belongs to this window or its status bar.
  bool Owns(Window w) const;
  void HandleEvent(const XEvent& event, bool inputBlocked);
  // The root window changed size (a RandR mode switch, a monitor added).
  void ScreenChanged();

  void StatusBarChanged() override;

 private:
  void CreateXWindow(Visual* visual, int depth);
  void DestroyXWindow();
  void ApplyProperties();
  void Resized(int width, int height);
  void SyncStatusBar();
  void DeliverButton(const XButtonEvent& e, bool press, int yOffset);
  // A borderless maximised form covers the screen: every monitor, above the
  // desktop's panels (see CoverMethod).
  bool CoversScreen() const;
  // Chooses how to cover the screen as it is now and where the window goes.
  ScreenRect PlanCover();
  // Asks the window manager, once the window is mapped, for what the
  // initial state did not bring.
  void CompleteCover();
  void SendState(bool add, Atom first, Atom second);

  TForm& form_;
  Window window_ = None;
  VisualID visualId_ = 0;
  Colormap colormap_ = None;
  Cursor blankCursor_ = None;
  bool mapped_ = false;
  bool shown_ = false;
  std::uint64_t shownAt_ = 0;  // loop clock, ms
  bool painted_ = false;
  bool needsPaint_ = false;
  // The window's size may have changed since GL last read it.
  bool sizeChanged_ = false;
  int configuredWidth_ = 0, configuredHeight_ = 0;  // pixels, as last configured
  CoverMethod cover_ = CoverMethod::kSelf;
  std::vector<ScreenRect> monitors_;  // as last planned for
  bool coverPending_ = false;         // CompleteCover is due at the next MapNotify

  GlDrawable gl_;
  std::unique_ptr<StatusBarView> statusBar_;
  WheelAccumulator wheel_;
};

class MessageBoxWindow;

// GL drivers that draw in software learn a window's size only when a context
// is made current on it and after each buffer swap, so the first frame after
// a resize would be drawn at the old size. When the current context draws
// into `window`, this binds it again, and the driver reads the size anew.
void RereadDrawableSize(NativeWindow& window);

class EventLoop {
 public:
  static EventLoop& Get();

  // A timer starts a fresh interval now (made, restarted or switched).
  void RestartTimer(TTimer* timer);
  void RemoveTimer(TTimer* timer);
  void AddWindow(NativeWindow* window);
  void RemoveWindow(NativeWindow* window);
  // The live window behind a handle, or null.
  NativeWindow* FindWindow(const NativeWindowHandle* handle) const;
  static std::uint64_t Now();  // loop clock, ms

  // Runs until `main` is closing.
  void Run(TForm& main);
  // Runs until the box is dismissed or the main form is closing; input to
  // the other windows is dropped meanwhile.
  void RunModal(MessageBoxWindow& box, TForm* main);
  // Handles what is pending without waiting.
  void ProcessMessages();
  void InstallSignalHandlers();
  // See QuitPending in forms.h.
  bool QuitPending();

 private:
  // One round: the X events queued at its start, then at most one paint,
  // then every due timer once, then the answers to window-manager pings; when
  // none of that had anything to do and `wait` is set, sleeps until
  // something happens. Returns false when idle.
  bool Step(bool wait, MessageBoxWindow* modal);
  void Dispatch(const XEvent& event, MessageBoxWindow* modal);
  bool Owns(Window window, MessageBoxWindow* modal) const;
  void CloseRequestedBySignal();
  bool RunDueTimers();
  int MillisecondsToNextTimer() const;  // -1: no timer runs
  // Milliseconds for which the timers still wait for a window's first
  // paint; 0 when they run.
  int MillisecondsTimersHeld() const;
  void AnswerPings();
  bool SignalPending() const;
  bool CloseRequestQueued(const NativeWindow& main) const;

  struct Armed {
    TTimer* timer;
    std::uint64_t due;  // loop clock, ms
  };
  std::vector<Armed> timers_;
  std::vector<NativeWindow*> windows_;
  std::vector<XClientMessageEvent> pings_;  // answered at the end of the round
  MessageBoxWindow* modal_ = nullptr;       // the box RunModal runs, if any
};

}  // namespace platform
