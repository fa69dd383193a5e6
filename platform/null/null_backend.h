// The null backend: backend.h's table with no window system
// at all, for the unit tests of the portable rules (window.h's delivery,
// posix/loop.h's round, QuitPending). Its windows exist only in memory; the
// test queues the events a window system would send, maps the windows and
// sets the loop's clock, and the loop's waits move that clock instead of
// sleeping. Linked into the unit tests only, whose list offers it alone
// (platform/backends_null.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace platform {

// One event as a window system would send it.
struct NullEvent {
  enum class Kind {
    kKey,         // `key` pressed
    kButton,      // `button` pressed (`down`) or released, at x, y
    kMotion,      // the pointer moved to x, y
    kWheel,       // `wheel` units (WHEEL_DELTA a notch), positive away from the user
    kClose,       // the window manager asks to close the window
    kDismissBox,  // the user dismisses the open message box
  };
  Kind kind = Kind::kKey;
  TForm* form = nullptr;  // whose window; null: the main form's
  Word key = 0;
  TShiftState shift = 0;
  TMouseButton button = mbLeft;
  bool down = false;
  int x = 0, y = 0;  // client pixels, the form's
  int wheel = 0;
  std::uint64_t atMs = 0;  // not delivered before the loop's clock reaches this
};

// Queues `event` for the loop (after every event queued before it).
void NullQueueEvent(const NullEvent& event);
// Drops every queued event.
void NullClearEvents();

// The loop's clock, ms; only the test and the loop's waits move it.
std::uint64_t NullClockMs();
void NullSetClockMs(std::uint64_t ms);

// The message boxes shown so far, and the last one's text.
int NullBoxesShown();
const std::string& NullLastBoxText();

class NullWindow : public FormWindow {
 public:
  explicit NullWindow(TForm& form);
  // The window of `form`, or null when it has none.
  static NullWindow* Of(TForm& form);

  // The window system maps the window (as a window manager does some time
  // after it is shown) and exposes it.
  void Map();

  int paints() const { return paints_; }
  // Buttons and moves the status bar kept.
  int barEvents() const { return barEvents_; }
  int statusBarChanges() const { return statusBarChanges_; }
  void Paint();
  void Pointer(const NullEvent& event);

  void CaptionChanged() override {}
  void BoundsChanged() override {}
  void Show() override;
  bool Shown() const override { return shown_; }
  bool Showing() const override { return mapped_; }
  void StatusBarChanged(const StatusBarLayout& layout) override {
    bar_ = layout;
    ++statusBarChanges_;
  }
  void Invalidate() override { OwePaint(); }
  bool CaptureClient(int&, int&, std::vector<std::uint8_t>&) override { return false; }
  bool GlGetDc(void*&) override { return false; }
  bool GlReleaseDc(void*) override { return false; }
  int GlChooseFormat(void*, const PIXELFORMATDESCRIPTOR&, std::string&) override { return 0; }
  bool GlSetFormat(void*, int, const PIXELFORMATDESCRIPTOR*, std::string&) override {
    return false;
  }
  void* GlCreateContext(void*, std::string&) override { return nullptr; }
  bool GlMakeCurrent(void*, void*, std::string&) override { return false; }
  bool GlSwap(void*) override { return false; }

 private:
  bool shown_ = false;
  bool mapped_ = false;
  int paints_ = 0;
  int barEvents_ = 0;
  StatusBarLayout bar_;  // as last handed down
  int statusBarChanges_ = 0;
};

}  // namespace platform
