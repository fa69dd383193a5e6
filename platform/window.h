// FormWindow: the portable base of every backend's window. A backend
// translates its native events and calls the Deliver functions below, which
// hold the rules of what reaches the form, the same on every window system:
//   - while a modal box is open (ModalBox), no key, button, motion or wheel
//     reaches the form, except a right-button release: a drag never outlives
//     its button;
//   - over the status bar, the bar keeps its clicks and the pointer's moves,
//     as a separate control would; a right-button release and the wheel
//     reach the form, in the form's client coordinates;
//   - the wheel arrives in units of WHEEL_DELTA a notch, and the form hears
//     whole notches;
//   - a key with no virtual-key code (0) is not delivered.
// It also keeps the one registry of live windows behind the HWND handles,
// and the rule of when a paint is done (PaintGate) for the backends whose
// window system sends no paint of its own.
// The pure virtual functions are the window's native side, which the
// backend supplies: invalidation and capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/forms.h"
#include "platform/winapi.h"

struct NativeWindowHandle {};

namespace platform {

// Collects wheel motion (WHEEL_DELTA units a notch) into whole notches, so
// that two half notches in the same direction make one step.
class WheelAccumulator {
 public:
  // Adds `delta` units (positive away from the user) and returns the whole
  // notches now complete: positive up, negative down.
  int Add(int delta);

 private:
  int pending_ = 0;  // units, |pending_| < WHEEL_DELTA
};

// When a window paints, for the backends whose window system sends no paint
// message of its own (X11, Wayland); Windows keeps the same rule itself, as
// a window nobody can see gets no WM_PAINT. A paint is owed from an
// invalidation (or an exposure) until it is done, and it is due only while
// it is allowed too: the window is mapped, seen, and (where the window
// system paces frames: Wayland's frame callbacks) a frame is asked for.
// Nothing else waits on it: the timers, the input and the closes go on
// while a paint is owed and not allowed.
//   - seen: not fully covered, nor on a workspace or output not shown, as
//     far as the window system tells; a window counts as seen until told
//     otherwise (the root window is never said to be covered);
//   - a window seen again after it was not owes a paint: what it shows is
//     stale (or was never drawn);
//   - a frame is asked for until the backend says one was shown and not yet
//     asked for again.
class PaintGate {
 public:
  void Owe() { owed_ = true; }
  void Done() { owed_ = false; }
  void NoteSeen(bool seen);
  void NoteFrameWanted(bool wanted) { frameWanted_ = wanted; }
  bool Owed() const { return owed_; }
  bool Seen() const { return seen_; }
  // Whether the paint is to be done now, for a window `mapped` or not.
  bool Due(bool mapped) const { return owed_ && mapped && seen_ && frameWanted_; }

 private:
  bool owed_ = false;
  bool seen_ = true;
  bool frameWanted_ = true;
};

class FormWindow : public NativeWindowHandle, public WindowPeer {
 public:
  explicit FormWindow(TForm& form);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // The live window behind a handle, or null.
  static FormWindow* FromHandle(HWND handle);
  // Every live window, oldest first.
  static const std::vector<FormWindow*>& Windows();

  TForm& form() const { return form_; }
  HWND Handle() override { return this; }

  // A modal box is open while one of these lives.
  class ModalBox {
   public:
    ModalBox();
    ~ModalBox();
    ModalBox(const ModalBox&) = delete;
    ModalBox& operator=(const ModalBox&) = delete;
  };
  static bool ModalBoxOpen();

  // --- Delivery: what the backend calls after translating a native event.
  enum class Area { kClient, kStatusBar };
  void DeliverKey(Word key, TShiftState shift);
  // False when the event stays the status bar's; true when it is the
  // form's (delivered, or dropped because a modal box is open).
  bool DeliverButton(TMouseButton button, bool down, TShiftState shift, int x, int y,
                     Area area = Area::kClient);
  bool DeliverMotion(TShiftState shift, int x, int y, Area area = Area::kClient);
  // `delta` in wheel units, positive away from the user.
  void DeliverWheel(int delta, TShiftState shift, int x, int y);
  // The window's client area is now width x height pixels.
  void DeliverResize(int width, int height);
  void DeliverPaint();
  // The window manager (or the user, through it) asks to close the window.
  void DeliverClose();

  // --- The first paint, which the timers wait for (the POSIX loop's rule,
  // posix/loop.h; Windows keeps it itself).
  // The backend shows the window at `nowMs` (the loop's clock).
  void NoteShown(std::uint64_t nowMs);
  // A window known not to be seen holds no timer: its paint may never come.
  bool FirstPaintOwed() const { return shownNoted_ && !painted_ && paint_.Seen(); }
  // When NoteShown was called, on the loop's clock (ms).
  std::uint64_t ShownAtMs() const { return shownAt_; }

  // --- The native side, which the backend supplies.
  // Asks for a paint; several requests before it is done give one.
  virtual void Invalidate() = 0;
  // The client area as shown on screen, 8-bit RGB rows top down; false when
  // the window is not shown.
  virtual bool CaptureClient(int& width, int& height, std::vector<std::uint8_t>& rgb) = 0;
  // The OpenGL binding behind winapi.h (winapi.cpp keeps the handle tables
  // over it). `dc` is the backend's own device context; `why`, on failure,
  // says why there is no picture (empty: nothing to say).
  virtual bool GlGetDc(void*& dc) = 0;
  virtual bool GlReleaseDc(void* dc) = 0;
  // The 1-based index of the format that best meets `request`, 0 when none.
  virtual int GlChooseFormat(void* dc, const PIXELFORMATDESCRIPTOR& request, std::string& why) = 0;
  virtual bool GlSetFormat(void* dc, int format, const PIXELFORMATDESCRIPTOR* request,
                           std::string& why) = 0;
  // A context for the window's format, or null.
  virtual void* GlCreateContext(void* dc, std::string& why) = 0;
  virtual bool GlMakeCurrent(void* dc, void* context, std::string& why) = 0;
  // Shows the back buffer; called only while the current context draws here.
  virtual bool GlSwap(void* dc) = 0;

  // --- PaintGate's rule, for the backends that keep it: Invalidate() owes a
  // paint, the backend reports what its window system tells, and the loop
  // paints while PaintDue(); DeliverPaint pays what was owed.
  bool PaintDue() const { return paint_.Due(Showing()); }
  bool PaintOwed() const { return paint_.Owed(); }
  void NoteSeen(bool seen) { paint_.NoteSeen(seen); }
  void NoteFrameWanted(bool wanted) { paint_.NoteFrameWanted(wanted); }

  // The backend's context current on the calling thread when it draws into
  // this window, else null.
  void* CurrentGlContext() const;
  // The current context can no longer draw into this window: none is
  // current from now on, and `why` is said as any OpenGL failure is.
  void GlContextLost(const std::string& why);

 protected:
  // The client area has a new size, which the form has taken; its OnResize
  // comes next. For the backend's own parts (a status bar, GL's drawable).
  virtual void ClientSizeChanged(int /*width*/, int /*height*/) {}
  // Owes a paint (PaintGate): the backends' Invalidate and exposures.
  void OwePaint() { paint_.Owe(); }

 private:
  TForm& form_;
  WheelAccumulator wheel_;
  PaintGate paint_;
  bool shownNoted_ = false;
  std::uint64_t shownAt_ = 0;  // the loop's clock, ms
  bool painted_ = false;
};

}  // namespace platform
