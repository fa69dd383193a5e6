// The contract between the portable part of the platform layer and a
// window-system backend. A backend supplies exactly:
//
// - its table, a Backend (below): every slot filled by name in the function
//   that returns the table, except the ones marked optional, which a
//   backend without that part leaves null and whose callers check;
// - its window class, derived from FormWindow (window.h): the WindowPeer
//   and StatusBarPeer below, which the form calls, and FormWindow's pure
//   virtual functions (invalidation, capture, the OpenGL binding), which
//   winapi.cpp calls;
// - a place in the list of each executable that offers it
//   (platform/backends_*.cpp, OfferedBackends), chosen per target in CMake.
//
// What is the same for every backend of one operating system (the program's
// name, the termination signals, the clock, the locale) is no slot:
// system.h, defined once in platform/posix/ and once in platform/win32/.
// The portable part (platform/*.cpp) implements the application object,
// forms, the timers' and status bars' models, the delivery of events to
// forms (window.h) and the error sink (report.h). Nothing outside
// platform/ includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/saver_window.h"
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
  // first call has an effect (Shown is true from then on); the window stays
  // shown until it is destroyed.
  virtual void Show() = 0;
  virtual bool Shown() const = 0;
  // True while the window is mapped on screen.
  virtual bool Showing() const = 0;
};

// What a backend supplies besides its window class. Each slot is a plain
// function of the backend's; the portable part calls it through
// ChosenBackend().
struct Backend {
  const char* name = nullptr;  // for messages: "X11", "Wayland", ...

  // Optional. Whether the window system can be reached, asked once at the
  // choice (below); a connection opened to answer may be kept for connect.
  // Null: always (the fallback at the end of a list).
  bool (*reachable)() = nullptr;
  // Opens the window system (once, from Application->Initialize); without
  // one the program ends through Fatal.
  void (*connect)() = nullptr;
  // After the last form is gone: the stop's bounded clean-up is over.
  void (*disconnect)() = nullptr;

  // The peer of `form`: a FormWindow of the backend (window.h).
  std::unique_ptr<WindowPeer> (*createWindowPeer)(TForm& form) = nullptr;

  // The message loop, until `main` is closing (Application->Run).
  void (*runMessageLoop)(TForm& main) = nullptr;
  // What is pending, without waiting (Application->ProcessMessages).
  void (*processPendingMessages)() = nullptr;
  // The modal box of ShowMessage, owned by `owner` (or by nothing). While it
  // is open, input to the forms' windows follows FormWindow::ModalBox.
  void (*runMessageBox)(TForm* owner, const std::string& title, const std::string& text) = nullptr;
  // A timer was made, or its interval or enabled flag changed: a fresh
  // interval starts now. timerGone comes from its destructor.
  void (*timerChanged)(TTimer& timer) = nullptr;
  void (*timerGone)(TTimer& timer) = nullptr;
  // Whether the window system holds, not yet handled, a request that closes
  // `main`: the window manager's close, or a key for which main->ClosesOnKey
  // is true (unless a modal box is open); for the saver's form on a window
  // another client made (saver_window.h), also that window gone. Only
  // looks, as QuitPending describes.
  bool (*closeRequestQueued)(TForm* main) = nullptr;

  // OpenGL beside FormWindow's binding: wglMakeCurrent(nullptr, nullptr),
  // wglDeleteContext (after the context was released) and
  // wglGetProcAddress.
  void (*glReleaseCurrent)() = nullptr;
  void (*glDeleteContext)(void* context) = nullptr;
  PROC (*glProcAddress)(const char* name) = nullptr;

  // Optional, the screen saver's (saver_window.h says what each does); the
  // portable saver_window.cpp checks each before the call.
  // Null: UseSaverWindow ends the program with one line, status 1.
  void (*useSaverWindow)(const SaverTarget& target) = nullptr;
  // Null: no termination signal to raise (Windows); returns.
  void (*raiseStopSignal)() = nullptr;
  // Null: the whole client area is the one viewport.
  std::vector<SaverViewport> (*saverViewports)(int width, int height) = nullptr;
};

// The target the saver's UseSaverWindow was given, noted before the choice
// so that a backend's `reachable` can decline a target that is not its own
// (Wayland declines an X window); null in every other program.
const SaverTarget* NotedSaverTarget();

// The tables, each in its folder's backend.cpp.
const Backend& X11Backend();
const Backend& WaylandBackend();
const Backend& NullBackend();
const Backend& Win32Backend();

// The backends this executable offers, in order, ending with a null
// pointer: defined by the one platform/backends_*.cpp its target links.
const Backend* const* OfferedBackends();

// The first required slot `backend` leaves null ("connect", ...), or null
// when it fills them all.
const char* MissingSlot(const Backend& backend);

// The first of `offered` whose `reachable` is null or answers true, each
// asked in order until one does; Fatal when none does, or when the one
// chosen leaves a required slot null.
const Backend& ChooseBackend(const Backend* const* offered);

// The backend chosen from OfferedBackends on the first call, for the rest of
// the run.
const Backend& ChosenBackend();

}  // namespace platform
