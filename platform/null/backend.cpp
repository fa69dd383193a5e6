// The null backend's table and its part of the loop (null_backend.h).
#include <poll.h>

#include <deque>

#include "platform/backend.h"
#include "platform/null/null_backend.h"
#include "platform/posix/loop.h"
#include "platform/posix/signals.h"
#include "platform/posix/stop_deadline.h"
#include "platform/report.h"

namespace platform {
namespace {

std::uint64_t g_clockMs = 0;
std::deque<NullEvent> g_events;
int g_boxesShown = 0;
std::string g_lastBoxText;
bool g_boxOpen = false;
bool g_boxDismissed = false;

bool Due(const NullEvent& e) { return e.atMs <= g_clockMs; }

NullWindow* WindowFor(const NullEvent& e) {
  TForm* form = e.form != nullptr ? e.form : Application->MainForm();
  return form != nullptr ? NullWindow::Of(*form) : nullptr;
}

class Source : public LoopSource {
 public:
  // The events queued and due at the round's start; a dismissed box ends
  // the round, so that what comes after it reaches the forms once it is gone.
  bool DeliverQueued(TForm* main) override {
    bool any = false;
    for (std::size_t queued = g_events.size();
         queued > 0 && !g_events.empty() && Due(g_events.front()) && !Closing(main) &&
         !g_boxDismissed;
         --queued) {
      const NullEvent e = g_events.front();
      g_events.pop_front();
      any = true;
      if (e.kind == NullEvent::Kind::kDismissBox) {
        if (g_boxOpen) g_boxDismissed = true;
        continue;
      }
      NullWindow* w = WindowFor(e);
      if (w == nullptr) continue;
      if (e.kind == NullEvent::Kind::kKey) {
        w->DeliverKey(e.key, e.shift);
      } else if (e.kind == NullEvent::Kind::kClose) {
        w->DeliverClose();
      } else {
        w->Pointer(e);
      }
    }
    return any;
  }

  void Paint(FormWindow& window) override { static_cast<NullWindow&>(window).Paint(); }

  bool EventsWaiting() override {
    return !g_events.empty() && Due(g_events.front()) && !g_boxDismissed;
  }

  // Nothing to wait for but the clock: it moves to the next event or the
  // bound, whichever comes first.
  void Wait(int timeoutMs, int signalFd) override {
    pollfd fd{signalFd, POLLIN, 0};
    if (signalFd >= 0 && poll(&fd, 1, 0) == 1) return;
    std::uint64_t until = timeoutMs >= 0 ? g_clockMs + static_cast<std::uint64_t>(timeoutMs) : 0;
    if (!g_events.empty() && (timeoutMs < 0 || g_events.front().atMs < until)) {
      until = g_events.front().atMs;
    } else if (timeoutMs < 0) {
      Fatal("null backend: the loop waits for an event that nothing will send");
    }
    if (until > g_clockMs) g_clockMs = until;
  }

  bool CloseQueued(TForm& main) override {
    NullWindow* window = NullWindow::Of(main);
    if (window == nullptr) return false;
    for (const NullEvent& e : g_events) {
      if (WindowFor(e) != window) continue;
      if (e.kind == NullEvent::Kind::kClose) return true;
      if (e.kind == NullEvent::Kind::kKey && !FormWindow::ModalBoxOpen() && main.ClosesOnKey(e.key))
        return true;
    }
    return false;
  }

 private:
  static bool Closing(const TForm* main) { return main != nullptr && main->Closing(); }
};

PosixLoop& Loop() {
  static Source source;
  static PosixLoop loop(source, [] { return g_clockMs; });
  return loop;
}

void Connect() { CatchTerminationSignals(); }

void Disconnect() {
  NullClearEvents();
  DisarmStopDeadline();
}

void RunBox(TForm* owner, const std::string&, const std::string& text) {
  ++g_boxesShown;
  g_lastBoxText = text;
  g_boxOpen = true;
  g_boxDismissed = false;
  Loop().RunModal(owner, [] { return g_boxDismissed; });
  g_boxOpen = false;
  g_boxDismissed = false;
}

Backend Table() {
  Backend b;
  b.name = "null";
  b.connect = Connect;
  b.disconnect = Disconnect;
  b.createWindowPeer = [](TForm& form) -> std::unique_ptr<WindowPeer> {
    return std::make_unique<NullWindow>(form);
  };
  b.runMessageLoop = [](TForm& main) { Loop().Run(main); };
  b.processPendingMessages = [] { Loop().ProcessMessages(); };
  b.runMessageBox = RunBox;
  b.timerChanged = [](TTimer& timer) { Loop().timers().Restart(&timer); };
  b.timerGone = [](TTimer& timer) { Loop().timers().Remove(&timer); };
  b.closeRequestQueued = [](TForm* main) { return Loop().CloseRequestQueued(main); };
  // No GL: every context call fails, and nothing is ever current.
  b.glReleaseCurrent = [] {};
  b.glDeleteContext = [](void*) {};
  b.glProcAddress = [](const char*) -> PROC { return nullptr; };
  return b;
}

}  // namespace

const Backend& NullBackend() {
  static const Backend table = Table();
  return table;
}

void NullQueueEvent(const NullEvent& event) { g_events.push_back(event); }
void NullClearEvents() { g_events.clear(); }
std::uint64_t NullClockMs() { return g_clockMs; }
void NullSetClockMs(std::uint64_t ms) { g_clockMs = ms; }
int NullBoxesShown() { return g_boxesShown; }
const std::string& NullLastBoxText() { return g_lastBoxText; }

NullWindow* NullWindow::Of(TForm& form) {
  WindowPeer* peer = form.Peer();
  return peer != nullptr ? static_cast<NullWindow*>(FormWindow::FromHandle(peer->Handle()))
                         : nullptr;
}

NullWindow::NullWindow(TForm& form) : FormWindow(form) {
  if (TStatusBar* bar = form.FindStatusBar()) bar->SetPeer(this);
}

void NullWindow::Show() {
  if (shown_) return;
  shown_ = true;
  NoteShown(g_clockMs);
}

void NullWindow::Map() {
  mapped_ = true;
  OwePaint();
}

void NullWindow::Paint() {
  ++paints_;
  DeliverPaint();
}

// The status bar, when shown, covers the bottom of the client area; what
// it keeps is its own.
void NullWindow::Pointer(const NullEvent& e) {
  const StatusBarLayout& bar = bar_;
  const Area area =
      bar.visible && e.y >= form().ClientHeight() - bar.height ? Area::kStatusBar : Area::kClient;
  bool form = true;
  if (e.kind == NullEvent::Kind::kButton) {
    form = DeliverButton(e.button, e.down, e.shift, e.x, e.y, area);
  } else if (e.kind == NullEvent::Kind::kMotion) {
    form = DeliverMotion(e.shift, e.x, e.y, area);
  } else if (e.kind == NullEvent::Kind::kWheel) {
    DeliverWheel(e.wheel, e.shift, e.x, e.y);
  }
  if (!form) ++barEvents_;
}

}  // namespace platform
