// The idle launcher's source on GNOME: mutter's idle monitor on the session
// bus (org.gnome.Mutter.IdleMonitor), as the desktop's own services use it.
// An idle watch for the time asked fires at each idle; a user-active watch,
// added then, fires once at the next input. The session has ended when the
// monitor's name leaves the bus, or the bus itself goes.
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

#include "platform/idle_source.h"

namespace platform {
namespace {

constexpr const char* kService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";

std::string Describe(const sd_bus_error& error, int code) {
  if (sd_bus_error_is_set(&error)) return std::string(error.name) + ": " + error.message;
  return std::strerror(-code);
}

class MutterIdle final : public IdleSource {
 public:
  ~MutterIdle() override {
    sd_bus_slot_unref(fired_slot_);
    sd_bus_slot_unref(owner_slot_);
    sd_bus_flush_close_unref(bus_);
  }

  bool Open(unsigned timeout_ms, std::string& why) {
    timeout_ms_ = timeout_ms;
    int r = sd_bus_open_user(&bus_);
    if (r < 0) {
      why = std::string("no session bus: ") + std::strerror(-r);
      return false;
    }
    // Both matches before the first call, so that nothing fired is missed.
    r = sd_bus_match_signal(bus_, &fired_slot_, nullptr, kPath, kInterface, "WatchFired", Fired,
                            this);
    if (r >= 0) {
      const std::string rule =
          std::string(
              "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
              "member='NameOwnerChanged',arg0='") +
          kService + "'";
      r = sd_bus_add_match(bus_, &owner_slot_, rule.c_str(), OwnerChanged, this);
    }
    if (r < 0) {
      why = std::string("cannot listen on the session bus: ") + std::strerror(-r);
      return false;
    }
    if (!Call("AddIdleWatch", idle_watch_, why)) return false;
    return true;
  }

  const char* Name() const override { return kService; }

  int PrepareToPoll() override {
    sd_bus_flush(bus_);
    return sd_bus_get_fd(bus_);
  }

  int PollTimeoutMs() const override {
    // sd-bus's own deadlines (a call's reply); none while only listening.
    uint64_t until = 0;
    if (sd_bus_get_timeout(bus_, &until) < 0 || until == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t now_us = static_cast<uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    return until <= now_us ? 0 : static_cast<int>((until - now_us + 999) / 1000);
  }

  IdleSessionState Read(std::vector<IdleEvent>& events) override {
    events_ = &events;
    int r;
    do {
      r = sd_bus_process(bus_, nullptr);
    } while (r > 0 && !ended_ && error_.empty());
    events_ = nullptr;
    if (!error_.empty()) return IdleSessionState::kLost;
    if (ended_) return IdleSessionState::kEnded;
    if (r < 0) {
      // The bus has gone with the session.
      if (r == -ECONNRESET || r == -ENOTCONN || r == -EPIPE) return IdleSessionState::kEnded;
      error_ = std::string("the session bus failed: ") + std::strerror(-r);
      return IdleSessionState::kLost;
    }
    return IdleSessionState::kOpen;
  }

  std::string Error() const override { return error_; }

 private:
  // Adds a watch ("AddIdleWatch" with the time asked, or
  // "AddUserActiveWatch"); its id into `id`.
  bool Call(const char* method, uint32_t& id, std::string& why) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const bool idle = std::strcmp(method, "AddIdleWatch") == 0;
    const int r =
        idle ? sd_bus_call_method(bus_, kService, kPath, kInterface, method, &error, &reply, "t",
                                  static_cast<uint64_t>(timeout_ms_))
             : sd_bus_call_method(bus_, kService, kPath, kInterface, method, &error, &reply, "");
    bool ok = r >= 0 && sd_bus_message_read(reply, "u", &id) >= 0;
    if (!ok) why = std::string(kService) + " " + method + ": " + Describe(error, r);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return ok;
  }

  static int Fired(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* self = static_cast<MutterIdle*>(data);
    uint32_t id = 0;
    if (sd_bus_message_read(message, "u", &id) < 0) return 0;
    if (id == self->idle_watch_ && self->idle_watch_ != 0) {
      if (!self->Call("AddUserActiveWatch", self->active_watch_, self->error_)) return 0;
      if (self->events_) self->events_->push_back(IdleEvent::kIdle);
    } else if (id == self->active_watch_ && self->active_watch_ != 0) {
      // A user-active watch fires once and is gone.
      self->active_watch_ = 0;
      if (self->events_) self->events_->push_back(IdleEvent::kActive);
    }
    return 0;
  }

  static int OwnerChanged(sd_bus_message* message, void* data, sd_bus_error*) {
    const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &old_owner, &new_owner) < 0) return 0;
    if (std::strcmp(name, kService) == 0 && (!new_owner || !*new_owner)) {
      static_cast<MutterIdle*>(data)->ended_ = true;
    }
    return 0;
  }

  sd_bus* bus_ = nullptr;
  sd_bus_slot* fired_slot_ = nullptr;
  sd_bus_slot* owner_slot_ = nullptr;
  unsigned timeout_ms_ = 0;
  uint32_t idle_watch_ = 0;
  uint32_t active_watch_ = 0;
  bool ended_ = false;
  std::vector<IdleEvent>* events_ = nullptr;
  std::string error_;
};

}  // namespace

std::unique_ptr<IdleSource> OpenMutterIdle(unsigned timeout_ms, std::string& why) {
  auto source = std::make_unique<MutterIdle>();
  if (!source->Open(timeout_ms, why)) return nullptr;
  return source;
}

}  // namespace platform
