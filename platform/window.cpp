/*
 * Decides which native events reach the form's handlers and in what state the window is when they
 * run. A backend calls the Deliver functions, which consult the count of open modal boxes and the
 * event's area, then call the handler if the form has one. Constructors and destructors keep a
 * shared registry, which turns a handle back into a live window.
 */
#include "platform/window.h"

#include <algorithm>

#include "platform/capture.h"
#include "platform/form_internals.h"

namespace platform {
namespace {

// A local static exists from its first use, whichever window registers first.
std::vector<FormWindow*>& Registry() {
  static std::vector<FormWindow*> windows;
  return windows;
}

// A count, not a flag, so that closing a nested box leaves the outer one in force.
int g_modalBoxes = 0;

bool RightRelease(TMouseButton button, bool down) { return button == mbRight && !down; }

}  // namespace

// With 120 units a notch, -150 returns -1 and keeps -30; a further -90 completes the next notch.
int WheelAccumulator::Add(int delta) {
  pending_ += delta;
  const int notches = pending_ / WHEEL_DELTA;  // truncates towards zero
  pending_ -= notches * WHEEL_DELTA;
  return notches;
}

FormWindow::FormWindow(TForm& form) : form_(form) { Registry().push_back(this); }

FormWindow::~FormWindow() {
  Registry().erase(std::remove(Registry().begin(), Registry().end(), this), Registry().end());
}

FormWindow* FormWindow::FromHandle(HWND handle) {
  if (handle == nullptr) return nullptr;
  // Compared as handles, so that nothing is cast before it is known to be live.
  for (FormWindow* w : Registry()) {
    if (static_cast<const NativeWindowHandle*>(w) == handle) return w;
  }
  return nullptr;
}

const std::vector<FormWindow*>& FormWindow::Windows() { return Registry(); }

FormWindow::ModalBox::ModalBox() { ++g_modalBoxes; }
FormWindow::ModalBox::~ModalBox() { --g_modalBoxes; }
bool FormWindow::ModalBoxOpen() { return g_modalBoxes > 0; }

void FormWindow::DeliverKey(Word key, TShiftState shift) {
  if (key == 0 || ModalBoxOpen() || !form_.OnKeyDown) return;
  form_.OnKeyDown(&form_, key, shift);
}

bool FormWindow::DeliverButton(TMouseButton button, bool down, TShiftState shift, int x, int y,
                               Area area) {
  // The bar is tested before the modal box, so its clicks return false even while a box is open.
  if (area == Area::kStatusBar && !RightRelease(button, down)) return false;
  if (ModalBoxOpen() && !RightRelease(button, down)) return true;
  TMouseEvent& handler = down ? form_.OnMouseDown : form_.OnMouseUp;
  if (handler) handler(&form_, button, shift, x, y);
  return true;
}

bool FormWindow::DeliverMotion(TShiftState shift, int x, int y, Area area) {
  if (area == Area::kStatusBar) return false;
  if (!ModalBoxOpen() && form_.OnMouseMove) form_.OnMouseMove(&form_, shift, x, y);
  return true;
}

void FormWindow::DeliverWheel(int delta, TShiftState shift, int x, int y) {
  // Returns before Add, so motion under a modal box leaves no part notch behind.
  if (ModalBoxOpen()) return;
  bool handled = false;
  // Counts towards zero, calling the handler once per notch.
  for (int notches = wheel_.Add(delta); notches != 0; notches += notches > 0 ? -1 : 1) {
    TMouseWheelUpDownEvent& handler = notches > 0 ? form_.OnMouseWheelUp : form_.OnMouseWheelDown;
    if (handler) handler(&form_, shift, TPoint{x, y}, handled);
  }
}

void FormWindow::DeliverResize(int width, int height) {
  FormInternals::SetClientSizeFromWindow(form_, width, height);
  ClientSizeChanged(width, height);
  if (form_.OnResize) form_.OnResize(&form_);
}

void PaintGate::NoteSeen(bool seen) {
  // Only the change from unseen to seen owes a paint; repeated reports of true add none.
  if (seen && !seen_) owed_ = true;
  seen_ = seen;
}

void FormWindow::DeliverPaint() {
  // Cleared before OnPaint runs, so an invalidation made inside the handler owes a fresh paint.
  paint_.Done();
  painted_ = true;
  if (form_.OnPaint) form_.OnPaint(&form_);
}

void FormWindow::NoteShown(std::uint64_t nowMs) {
  shownNoted_ = true;
  shownAt_ = nowMs;
}

void FormWindow::DeliverClose() { form_.Close(); }

bool CaptureWindow(HWND window, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  FormWindow* w = FormWindow::FromHandle(window);
  return w != nullptr && w->CaptureClient(width, height, rgb);
}

}  // namespace platform
