// The Wayland backend: backend.h's table on a Wayland compositor, offered
// by the executables whose list names it (platform/backends_wayland_x11.cpp:
// the program itself and the embedded saver; the render tool and the tests
// stay on X11).
//
// The choice at start-up: Wayland when the environment names a compositor
// (WAYLAND_DISPLAY or WAYLAND_SOCKET, as Xlib reads DISPLAY), it can be
// reached, it answers within a bound (display.cpp) and it offers xdg-shell
// (xdg_wm_base); X11 otherwise, so XWayland stays the fallback (one that
// does not answer is named in a line). The connection the question was
// asked on is the one used. The termination signals are caught before the
// question is asked.
//
// Two backends in one executable: the program's list offers Wayland, then
// X11; the table's reachable slot is the probe above, and the portable part
// calls the chosen table's slots from the first call on (backend.h).
//
// The picture: one GL context draws the form's whole client area, the
// outputs' bounding box in logical coordinates at the largest of their
// scales (scale.h), into a frame buffer object;
// a buffer swap copies each output's part to that output's full-screen
// surface and swaps it with a swap interval of 0, so the form sees one
// client size as on X11 and a hidden surface never blocks the loop. A
// surface takes a new frame only once the compositor's frame callback for
// its last one has come, and the window paints only while one of its
// surfaces can take a frame (wayland_window.h): nothing is drawn where
// nobody sees it, and nothing waits for it either.
//
// The loop: the listeners translate what the compositor sends into queued
// events (keys, the pointer's frames, closes); the round (posix/loop.h)
// reads without waiting, queues the held key's repeat when it is due,
// delivers what was queued at its start (to the window that owns the
// event's surface; nobody's is dropped), takes the termination signals,
// paints at most one window and runs the due timers, then waits on the
// connection, the signal pipe and the next timer or key repeat. Looking
// for a pending close (CloseRequestQueued) reads into the same queue and
// delivers nothing.
//
// The widgets: there is no toolkit under a Wayland client, so the program
// draws its status bar and its help box itself, with cairo and pango over
// fontconfig into shared-memory buffers of subsurfaces (widget_surface.h
// says why these). While the box is open the loop runs on (the lattice
// keeps turning behind it) and hands it the keys.
//
// Libraries: wayland-client, wayland-egl, EGL (with libGL for the GL
// entries once an EGL context is current), xkbcommon, and pangocairo
// (pango, cairo, fontconfig) for the widgets; at build time
// wayland-protocols and wayland-scanner make the xdg-shell and xdg-output
// client code.
//
// Files: display.cpp the connection (globals, outputs, seat), keyboard.cpp
// the keyboard's listener (keys queued as events), keymap.cpp the keyboard
// through xkbcommon and platform/xkb's key rules, key_repeat.cpp when a
// held key repeats, pointer.cpp the pointer (hidden; motion, buttons and
// the wheel, wheel.cpp, queued as events), wayland_window.cpp the window
// (its surfaces following the outputs that come and go, the client area
// and scales over them, the saver's end), output_surface.cpp each
// surface's shell side (toplevel or layer surface, configures, closes),
// egl.cpp EGL and the window's GL (a frame buffer object over the client
// area, copied to each output's surface at the swap), scale.cpp the
// arithmetic of scales, status_bar.cpp and message_box.cpp the widgets
// (their look in platform/widget_layout.h, shared with X11;
// subsurface_layout.cpp their places on the surfaces, widget_text.cpp
// their text, widget_surface.cpp their subsurfaces and buffers), this file
// the loop and the table.
#include <wayland-client.h>

#include <cerrno>
#include <vector>

#include "platform/backend.h"
#include "platform/posix/clock.h"
#include "platform/posix/heap.h"
#include "platform/posix/loop.h"
#include "platform/posix/signals.h"
#include "platform/posix/standard_fds.h"
#include "platform/posix/stop_deadline.h"
#include "platform/wayland/display.h"
#include "platform/wayland/egl.h"
#include "platform/wayland/message_box.h"
#include "platform/wayland/wayland_window.h"

namespace platform {
namespace {

// UseSaverWindow came, and the next window made is the saver's.
bool g_ownSaverPending = false;

std::unique_ptr<WaylandDisplay>& Connection() {
  static std::unique_ptr<WaylandDisplay> connection;
  return connection;
}

bool Reachable() {
  // The saver on an X window (a host's, or the root) is X11's.
  if (const SaverTarget* saver = NotedSaverTarget();
      saver != nullptr &&
      (saver->kind == SaverTarget::kWindow || saver->kind == SaverTarget::kRoot)) {
    return false;
  }
  // A termination signal from here on ends the program as one later does
  // (status 0), whichever window system is chosen: the wait for the
  // compositor's answer gives way to it, and the stop's bounded time ends
  // any other wait of the start-up (Xlib's for an X server that says
  // nothing).
  EnsureStandardFds();
  CatchTerminationSignals();
  BoundStops();
  Connection() = WaylandDisplay::Open();
  return Connection() != nullptr;
}

// The Wayland part of the loop (posix/loop.h runs the round).
class Loop : private LoopSource {
 public:
  static Loop& Get() {
    static Loop loop;
    return loop;
  }
  PosixLoop& loop() { return loop_; }

  // Runs the loop until `box` is dismissed or the main form closes; the
  // keys go to the box meanwhile, and the form hears none (FormWindow's
  // rules while a modal box is open).
  void RunModal(WaylandMessageBox& box, TForm* main) {
    loop_.RunModal(main, [&box] {
      if (Target(box.parent()) == nullptr) box.ParentGone();
      return box.Dismissed();
    });
  }

 private:
  Loop() : loop_(*this, &MonotonicMs) {}

  // Whether what the compositor has sent holds a close of `main`'s window or
  // a key that closes it; reads without waiting and delivers nothing.
  bool CloseQueued(TForm& main) override {
    Compositor().PumpPending();
    WaylandWindow* window = WindowOf(main);
    if (window == nullptr) return false;
    for (const WaylandEvent& e : Compositor().events()) {
      if (!window->Owns(e.surface)) continue;
      if (e.kind == WaylandEvent::Kind::kClose) return true;
      if (!FormWindow::ModalBoxOpen() && main.ClosesOnKey(e.key)) return true;
    }
    return false;
  }

  static WaylandWindow* WindowOf(TForm& form) {
    WindowPeer* peer = form.Peer();
    return peer != nullptr ? WaylandWindow::Of(FormWindow::FromHandle(peer->Handle())) : nullptr;
  }

  static WaylandWindow* Target(wl_surface* surface) {
    for (FormWindow* w : FormWindow::Windows()) {
      if (WaylandWindow::Of(w)->Owns(surface)) return WaylandWindow::Of(w);
    }
    return nullptr;
  }

  // While a box is open the keys are its own; once it is dismissed, the
  // rest wait for it to be gone, and are the form's.
  static bool BoxDismissed() {
    WaylandMessageBox* box = WaylandMessageBox::Open();
    return box != nullptr && box->Dismissed();
  }

  // What the compositor has sent (without waiting), the held key's repeat
  // when due, outputs that came or went, then the events queued now, each
  // to the window that owns its surface (nobody's is dropped).
  bool DeliverQueued(TForm* main) override {
    WaylandDisplay& d = Compositor();
    auto closing = [main] { return main != nullptr && main->Closing(); };
    d.PumpPending();
    d.QueueDueRepeat(static_cast<std::int64_t>(MonotonicMs()));
    bool busy = false;
    if (d.TakeOutputsChanged()) {
      for (FormWindow* w : FormWindow::Windows()) WaylandWindow::Of(w)->OutputsChanged();
      d.SweepOutputs();
      busy = true;
    }
    for (std::size_t queued = d.events().size();
         queued > 0 && !d.events().empty() && !closing() && !BoxDismissed(); --queued) {
      const WaylandEvent e = d.events().front();
      d.events().pop_front();
      busy = true;
      if (WaylandMessageBox* box = WaylandMessageBox::Open(); box != nullptr) {
        if (e.kind == WaylandEvent::Kind::kKey) {
          box->Key(e.key);
          continue;
        }
        if (box->Owns(e.surface)) {
          if (e.kind == WaylandEvent::Kind::kButton) box->PointerButton(e.button, e.down, e.x, e.y);
          if (e.kind == WaylandEvent::Kind::kMotion) box->PointerMotion(e.x, e.y);
          continue;
        }
      }
      if (WaylandWindow* saver = WaylandWindow::Saver();
          saver != nullptr && main != nullptr && saver->SaverInput(e)) {
        main->Close();
        continue;
      }
      WaylandWindow* w = Target(e.surface);
      if (w == nullptr) continue;
      if (e.kind == WaylandEvent::Kind::kClose) {
        w->DeliverClose();
      } else if (e.kind == WaylandEvent::Kind::kKey) {
        w->DeliverKey(e.key, e.shift);
      } else {
        w->HandlePointer(e);
      }
    }
    return busy;
  }

  // The saver that saw a locker take its keyboard or pointer closes.
  void TakeOtherCloses() override {
    WaylandWindow* saver = WaylandWindow::Saver();
    TForm* main = Application->MainForm();
    if (saver != nullptr && main != nullptr && saver->SaverDone()) main->Close();
  }

  void Paint(FormWindow& window) override { WaylandWindow::Of(&window)->Paint(); }

  // A surface that missed the last frame gets it copied once it can take one.
  bool AfterPaint() override {
    bool any = false;
    for (FormWindow* fw : FormWindow::Windows()) {
      if (WaylandWindow::Of(fw)->PresentStale()) any = true;
    }
    return any;
  }

  bool EventsWaiting() override { return !Compositor().events().empty() && !BoxDismissed(); }

  // The held key's next repeat.
  int MillisecondsToOwnWake() const override {
    return Compositor().keyRepeat().MillisecondsToNext(static_cast<std::int64_t>(MonotonicMs()));
  }

  void Wait(int timeoutMs, int signalFd) override { Compositor().Pump(timeoutMs, signalFd); }

  PosixLoop loop_;
};

void Connect() {
  EnsureStandardFds();
  KeepFreedHeap();
  CatchTerminationSignals();
}

void Disconnect() {
  WaylandEglTerminate();
  Connection().reset();
  DisarmStopDeadline();
}

// The box goes on the surface that has the keyboard's focus: the output
// where F1 was typed, the one the user looks at. (Wayland tells a client no
// global pointer position; the pointer helps only while over the window.)
// Without a surface to draw on (the owner not shown), there is no box.
void RunBox(TForm* owner, const std::string& title, const std::string& text) {
  if (owner == nullptr) owner = Application->MainForm();
  WindowPeer* peer = owner != nullptr ? owner->Peer() : nullptr;
  WaylandWindow* window =
      peer != nullptr ? WaylandWindow::Of(FormWindow::FromHandle(peer->Handle())) : nullptr;
  wl_surface* parent = nullptr;
  Rect area;
  if (window == nullptr || !window->BoxParent(Compositor().keyboardFocus(), parent, area)) return;
  WaylandMessageBox box(parent, area, title, text);
  if (!box.Shown()) return;
  Loop::Get().RunModal(box, owner);
}

void GlRelease() {
  std::string why;
  const EGLDisplay d = WaylandEglDisplay(why);
  if (d != EGL_NO_DISPLAY) eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void GlDelete(void* context) {
  std::string why;
  const EGLDisplay d = WaylandEglDisplay(why);
  if (d != EGL_NO_DISPLAY) eglDestroyContext(d, static_cast<EGLContext>(context));
}

Backend Table() {
  Backend b;
  b.name = "Wayland";
  b.reachable = Reachable;
  b.connect = Connect;
  b.disconnect = Disconnect;
  b.createWindowPeer = [](TForm& form) -> std::unique_ptr<WindowPeer> {
    return std::make_unique<WaylandWindow>(form);
  };
  b.runMessageLoop = [](TForm& main) { Loop::Get().loop().Run(main); };
  b.processPendingMessages = [] { Loop::Get().loop().ProcessMessages(); };
  b.runMessageBox = RunBox;
  b.timerChanged = [](TTimer& timer) { Loop::Get().loop().timers().Restart(&timer); };
  b.timerGone = [](TTimer& timer) { Loop::Get().loop().timers().Remove(&timer); };
  b.closeRequestQueued = [](TForm* main) { return Loop::Get().loop().CloseRequestQueued(main); };
  b.glReleaseCurrent = GlRelease;
  b.glDeleteContext = GlDelete;
  b.glProcAddress = [](const char* name) {
    return reinterpret_cast<PROC>(eglGetProcAddress(name));
  };
  b.useSaverWindow = [](const SaverTarget&) {
    // The stop's deadline first, so that no signal comes without it.
    EndLikeASaver();
    g_ownSaverPending = true;
  };
  b.raiseStopSignal = EndByStopSignal;
  b.saverViewports = [](int width, int height) {
    const WaylandWindow* saver = WaylandWindow::Saver();
    if (saver == nullptr) return std::vector<SaverViewport>{SaverViewport{0, 0, width, height}};
    return saver->Viewports(width, height);
  };
  return b;
}

}  // namespace

bool TakeOwnSaverWindow() {
  const bool pending = g_ownSaverPending;
  g_ownSaverPending = false;
  return pending;
}

const Backend& WaylandBackend() {
  static const Backend table = Table();
  return table;
}

}  // namespace platform
