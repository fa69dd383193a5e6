// The idle launcher's source on a Wayland compositor: ext_idle_notifier_v1
// where the compositor offers it, else org_kde_kwin_idle (built only where
// its protocol file was found), on the first seat.
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "platform/idle_source.h"
#ifdef VELLUMRIG_KDE_IDLE
#include "idle-client-protocol.h"
#endif

namespace platform {
namespace {

// Open must succeed first. After that the caller repeats one cycle: PrepareToPoll, a poll on the
// descriptor it returned, then Read.
class WaylandIdle final : public IdleSource {
 public:
  // Takes over the connection: the destructor disconnects it, also when Open failed.
  WaylandIdle(wl_display* display) : display_(display) {}
  // Open can stop at any step, so each object is tested. The connection goes last because
  // destroying the others still uses it, and the notification goes before the notifier that made
  // it.
  ~WaylandIdle() override {
    if (notification_) ext_idle_notification_v1_destroy(notification_);
    if (notifier_) ext_idle_notifier_v1_destroy(notifier_);
#ifdef VELLUMRIG_KDE_IDLE
    if (kde_timeout_) org_kde_kwin_idle_timeout_release(kde_timeout_);
    if (kde_idle_) org_kde_kwin_idle_destroy(kde_idle_);
#endif
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
  }

  // Binds the globals; false with the reason where no idle protocol is offered.
  bool Open(unsigned timeout_ms, std::string& why) {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // One round trip is enough: the compositor announces its globals before it answers, so Global
    // has bound all it wants by the time this returns.
    if (wl_display_roundtrip(display_) < 0) {
      why = "the compositor did not answer";
      return false;
    }
    // Checked before the protocols, since both requests below take the seat as an argument.
    if (!seat_) {
      why = "the compositor offers no seat";
      return false;
    }
    // Where the compositor offers both protocols, this one is used and the other stays bound but
    // idle.
    if (notifier_) {
      name_ = "ext_idle_notifier_v1";
      notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, timeout_ms, seat_);
      ext_idle_notification_v1_add_listener(notification_, &kNotificationListener, this);
    }
#ifdef VELLUMRIG_KDE_IDLE
    else if (kde_idle_) {
      name_ = "org_kde_kwin_idle";
      kde_timeout_ = org_kde_kwin_idle_get_idle_timeout(kde_idle_, seat_, timeout_ms);
      org_kde_kwin_idle_timeout_add_listener(kde_timeout_, &kKdeListener, this);
    }
#endif
    else {
#ifdef VELLUMRIG_KDE_IDLE
      why = "the compositor offers neither ext_idle_notifier_v1 nor org_kde_kwin_idle";
#else
      why = "the compositor offers no ext_idle_notifier_v1 (org_kde_kwin_idle was not built in)";
#endif
      return false;
    }
    return true;
  }

  const char* Name() const override { return name_; }

  // Starts a read that Read has to finish, so each call must be followed by Read, even when the
  // caller's poll timed out or woke for something else. wl_display_prepare_read refuses while
  // events are still queued, hence the loop.
  int PrepareToPoll() override {
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    preparing_ = true;
    // Requests are only buffered until now. Unsent, they would leave the caller sleeping on an
    // answer the compositor was never asked for.
    wl_display_flush(display_);
    return wl_display_get_fd(display_);
  }

  IdleSessionState Read(std::vector<IdleEvent>& events) override {
    events_ = &events;
    int read = 0;
    if (preparing_) {
      preparing_ = false;
      pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
      // The caller does not say which descriptor woke it, so this asks again without waiting. A
      // prepared read must end in either a read or a cancel.
      if (poll(&ready, 1, 0) > 0) {
        read = wl_display_read_events(display_);
      } else {
        wl_display_cancel_read(display_);
      }
    }
    // Reading only queues the events; the dispatch runs the listeners, which fill `events` through
    // Push. Its count of events is folded to 0, so that only -1 means failure.
    if (read == 0) read = wl_display_dispatch_pending(display_) < 0 ? -1 : 0;
    // The vector belongs to the caller and may be gone after this call.
    events_ = nullptr;
    if (read == 0) return IdleSessionState::kOpen;
    return Lost();
  }

  std::string Error() const override { return error_; }

 private:
  // The connection failed: a compositor that closed it has ended the
  // session; a protocol error or another failure is reported.
  IdleSessionState Lost() {
    const int code = wl_display_get_error(display_);
    // A closed socket shows as EPIPE or ECONNRESET. A failure with no error recorded is also taken
    // as the session's end, and error_ stays empty in these cases.
    if (code == EPIPE || code == ECONNRESET || code == 0) return IdleSessionState::kEnded;
    if (code == EPROTO) {
      error_ = "the compositor reported a protocol error";
    } else {
      error_ = std::string("the connection to the compositor failed: ") + std::strerror(code);
    }
    return IdleSessionState::kLost;
  }

  void Push(IdleEvent event) {
    if (events_) events_->push_back(event);
  }

  // Runs once for each global during Open's round trip. Everything is bound at version 1, which
  // every compositor offering the interface supports.
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t) {
    auto* self = static_cast<WaylandIdle*>(data);
    // Only the first seat announced is bound; a further one matches no branch below and is
    // ignored.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_) {
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
      self->notifier_ = static_cast<ext_idle_notifier_v1*>(
          wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    }
#ifdef VELLUMRIG_KDE_IDLE
    else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
      self->kde_idle_ = static_cast<org_kde_kwin_idle*>(
          wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
#endif
  }
  // libwayland calls through the table's entries, so this one must exist although removals are not
  // acted on.
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};

  static void Idled(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdle*>(data)->Push(IdleEvent::kIdle);
  }
  static void Resumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdle*>(data)->Push(IdleEvent::kActive);
  }
  // The entries stand in the order of the protocol's events. libwayland keeps the pointer to the
  // table, so it must outlive the notification.
  static constexpr ext_idle_notification_v1_listener kNotificationListener{Idled, Resumed};

#ifdef VELLUMRIG_KDE_IDLE
  // Reports the same two events as the other protocol, so the caller need not know which one is in
  // use.
  static void KdeIdle(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdle*>(data)->Push(IdleEvent::kIdle);
  }
  static void KdeResumed(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdle*>(data)->Push(IdleEvent::kActive);
  }
  static constexpr org_kde_kwin_idle_timeout_listener kKdeListener{KdeIdle, KdeResumed};
  org_kde_kwin_idle* kde_idle_ = nullptr;
  org_kde_kwin_idle_timeout* kde_timeout_ = nullptr;
#endif

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* notifier_ = nullptr;
  ext_idle_notification_v1* notification_ = nullptr;
  const char* name_ = "";
  // True between PrepareToPoll and Read, while a prepared read is still to be finished.
  bool preparing_ = false;
  std::vector<IdleEvent>* events_ = nullptr;
  std::string error_;
};

}  // namespace

// `reachable` becomes true as soon as the connection stands, so null with `reachable` true means
// that a compositor is there but cannot report idleness.
std::unique_ptr<IdleSource> OpenWaylandIdle(unsigned timeout_ms, bool& reachable,
                                            std::string& why) {
  reachable = false;
  // As the program chooses its window system: only a compositor the
  // environment names.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* socket = std::getenv("WAYLAND_SOCKET");
  // An empty variable counts as unset. Without this test wl_display_connect would try its default
  // socket name even though the environment names no compositor.
  if ((!name || !*name) && (!socket || !*socket)) {
    why = "no WAYLAND_DISPLAY";
    return nullptr;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    why = "no Wayland compositor";
    return nullptr;
  }
  reachable = true;
  // From here the source owns `display`, so a failed Open disconnects it as `source` is destroyed.
  auto source = std::make_unique<WaylandIdle>(display);
  if (!source->Open(timeout_ms, why)) return nullptr;
  return source;
}

}  // namespace platform
