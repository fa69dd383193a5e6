// Types keys on a Wayland compositor through a virtual keyboard, as a real
// keyboard would: the keyboard carries a real XKB keymap (evdev rules, pc105,
// the layout given, "us" by default), so that the focused client, XWayland
// included, sees the usual key codes and key names. On compositors with
// wlroots' virtual pointer, it also moves, clicks and scrolls.
//
//   wl_keys [--layout LAYOUT] KEY...
//
// KEY is a keysym name (F1, Return, 1, Escape, h) typed by the key of the
// layout's first group that gives it unshifted (else shifted), pressed and
// released; "<AE01>" names a key by its XKB name instead. "+KEY" only
// presses the key and "-KEY" only releases it. The pointer's words, each
// sent as one pointer frame:
//   at:X,Y,W,H        to (X, Y) of a W x H layout (motion_absolute)
//   move:DX,DY        by (DX, DY)
//   down:BUTTON, up:BUTTON   left, middle or right pressed, released
//   wheel:VALUE       the vertical axis by VALUE (15 a notch; negative away
//                     from the user), without discrete steps
//   wheel:VALUE,STEPS the same with STEPS discrete steps (axis_discrete)
// The program returns once the compositor has read every key. It uses
// WAYLAND_DISPLAY.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The virtual-keyboard protocol's two interfaces, as its scanner would
// describe them: the manager's one request makes a keyboard on a seat; the
// keyboard's requests are keymap, key, modifiers and destroy.
extern const wl_interface virtual_keyboard_interface;
const wl_interface* create_types[] = {&wl_seat_interface, &virtual_keyboard_interface};
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message manager_requests[] = {{"create_virtual_keyboard", "on", create_types}};
const wl_interface manager_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, manager_requests, 0, nullptr};
const wl_message keyboard_requests[] = {{"keymap", "uhu", no_types},
                                        {"key", "uuu", no_types},
                                        {"modifiers", "uuuu", no_types},
                                        {"destroy", "", no_types}};
const wl_interface virtual_keyboard_interface = {"zwp_virtual_keyboard_v1", 1, 4,
                                                 keyboard_requests,         0, nullptr};
enum : std::uint32_t { kCreate = 0 };
enum : std::uint32_t { kKeymap = 0, kKey = 1, kDestroy = 3 };

// wlroots' virtual-pointer protocol, the same way: the manager makes a
// pointer on a seat; the pointer's requests mirror wl_pointer's events.
extern const wl_interface virtual_pointer_interface;
const wl_interface* create_pointer_types[] = {&wl_seat_interface, &virtual_pointer_interface};
const wl_message pointer_manager_requests[] = {
    {"create_virtual_pointer", "?on", create_pointer_types}, {"destroy", "", no_types}};
const wl_interface pointer_manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2,
                                                pointer_manager_requests,          0, nullptr};
const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types}};
const wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9,
                                                pointer_requests,          0, nullptr};
enum : std::uint32_t {
  kMotion = 0,
  kMotionAbsolute = 1,
  kButton = 2,
  kAxis = 3,
  kFrame = 4,
  kAxisSource = 5,
  kAxisDiscrete = 7,
  kPointerDestroy = 8
};

struct Globals {
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
  wl_proxy* pointerManager = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, manager_interface.name) == 0) {
    globals->manager =
        static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
  } else if (std::strcmp(interface, pointer_manager_interface.name) == 0) {
    globals->pointerManager =
        static_cast<wl_proxy*>(wl_registry_bind(registry, name, &pointer_manager_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

// The key code (XKB, evdev + 8) that types NAME.
xkb_keycode_t Find(xkb_keymap* keymap, const std::string& name) {
  if (name.size() > 2 && name.front() == '<' && name.back() == '>') {
    return xkb_keymap_key_by_name(keymap, name.substr(1, name.size() - 2).c_str());
  }
  const xkb_keysym_t wanted = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
  if (wanted == XKB_KEY_NoSymbol) return XKB_KEYCODE_INVALID;
  for (xkb_level_index_t level = 0; level < 2; ++level) {
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
         ++key) {
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms) == 1 &&
          syms[0] == wanted) {
        return key;
      }
    }
  }
  return XKB_KEYCODE_INVALID;
}

}  // namespace

namespace {

// One word of a line: a key pressed and released (or only one of them), or
// one of the pointer's.
struct Action {
  enum Kind { kKey, kAt, kMove, kButton, kWheel } kind = kKey;
  xkb_keycode_t code = XKB_KEYCODE_INVALID;
  bool press = true, release = true;
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
  double dx = 0, dy = 0;
  std::uint32_t button = 0;
  bool hasSteps = false;
  int steps = 0;
};

// A pointer word (at:, move:, down:, up:, wheel:) into `a`; false for a key.
bool ParsePointerWord(const std::string& word, Action& a) {
  const std::size_t colon = word.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string verb = word.substr(0, colon);
  const std::string args = word.substr(colon + 1);
  if (verb == "at") {
    a.kind = Action::kAt;
    return std::sscanf(args.c_str(), "%u,%u,%u,%u", &a.x, &a.y, &a.w, &a.h) == 4;
  }
  if (verb == "move") {
    a.kind = Action::kMove;
    return std::sscanf(args.c_str(), "%lf,%lf", &a.dx, &a.dy) == 2;
  }
  if (verb == "down" || verb == "up") {
    a.kind = Action::kButton;
    a.press = verb == "down";
    a.button = args == "left" ? BTN_LEFT : args == "middle" ? BTN_MIDDLE : BTN_RIGHT;
    return args == "left" || args == "middle" || args == "right";
  }
  if (verb == "wheel") {
    a.kind = Action::kWheel;
    const int n = std::sscanf(args.c_str(), "%lf,%d", &a.dy, &a.steps);
    a.hasSteps = n == 2;
    return n >= 1;
  }
  return false;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line + " ") {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  std::string layout = "us";
  std::vector<std::string> keys;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
      layout = argv[++i];
    } else {
      keys.emplace_back(argv[i]);
    }
  }

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names = {"evdev", "pc105", layout.c_str(), "", ""};
  xkb_keymap* keymap =
      context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
  if (keymap == nullptr) {
    std::fprintf(stderr, "wl_keys: no keymap for layout %s\n", layout.c_str());
    return 1;
  }

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wl_keys: cannot connect to the Wayland display\n");
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.seat == nullptr || globals.manager == nullptr) {
    std::fprintf(stderr, "wl_keys: the compositor offers no %s\n",
                 globals.seat == nullptr ? "seat" : "virtual keyboard");
    return 1;
  }

  // The keymap goes to the compositor as a file it maps.
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const std::size_t size = std::strlen(text) + 1;
  const int fd = memfd_create("wl_keys-keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
    std::perror("wl_keys: keymap file");
    return 1;
  }
  std::free(text);
  wl_proxy* keyboard = wl_proxy_marshal_flags(globals.manager, kCreate, &virtual_keyboard_interface,
                                              1, 0, globals.seat, nullptr);
  wl_proxy_marshal_flags(keyboard, kKeymap, nullptr, 1, 0, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                         static_cast<std::uint32_t>(size));
  close(fd);

  // Types one line of keys and pointer words; returns once the compositor
  // has handled every request before the round trip, the keys included. A
  // line with a word that cannot be sent sends nothing.
  wl_proxy* pointer = nullptr;
  auto type = [&](const std::vector<std::string>& line) {
    std::vector<Action> actions;
    for (const std::string& word : line) {
      Action a;
      if (ParsePointerWord(word, a)) {
        if (globals.pointerManager == nullptr) {
          std::fprintf(stderr, "wl_keys: the compositor offers no virtual pointer\n");
          return false;
        }
        actions.push_back(a);
        continue;
      }
      std::string key = word;
      if (key.size() > 1 && (key[0] == '+' || key[0] == '-')) {
        a.release = key[0] == '-';
        a.press = key[0] == '+';
        key = key.substr(1);
      }
      a.code = Find(keymap, key);
      if (a.code == XKB_KEYCODE_INVALID) {
        std::fprintf(stderr, "wl_keys: no key gives %s on layout %s\n", key.c_str(),
                     layout.c_str());
        return false;
      }
      actions.push_back(a);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto time = static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    for (const Action& a : actions) {
      if (a.kind == Action::kKey) {
        if (a.press)
          wl_proxy_marshal_flags(keyboard, kKey, nullptr, 1, 0, time++, a.code - 8,
                                 WL_KEYBOARD_KEY_STATE_PRESSED);
        if (a.release)
          wl_proxy_marshal_flags(keyboard, kKey, nullptr, 1, 0, time++, a.code - 8,
                                 WL_KEYBOARD_KEY_STATE_RELEASED);
        continue;
      }
      if (pointer == nullptr) {
        pointer = wl_proxy_marshal_flags(globals.pointerManager, kCreate,
                                         &virtual_pointer_interface, 1, 0, globals.seat, nullptr);
      }
      switch (a.kind) {
        case Action::kAt:
          wl_proxy_marshal_flags(pointer, kMotionAbsolute, nullptr, 1, 0, time++, a.x, a.y, a.w,
                                 a.h);
          break;
        case Action::kMove:
          wl_proxy_marshal_flags(pointer, kMotion, nullptr, 1, 0, time++,
                                 wl_fixed_from_double(a.dx), wl_fixed_from_double(a.dy));
          break;
        case Action::kButton:
          wl_proxy_marshal_flags(
              pointer, kButton, nullptr, 1, 0, time++, a.button,
              a.press ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
          break;
        case Action::kWheel:
          wl_proxy_marshal_flags(pointer, kAxisSource, nullptr, 1, 0, WL_POINTER_AXIS_SOURCE_WHEEL);
          if (a.hasSteps) {
            wl_proxy_marshal_flags(pointer, kAxisDiscrete, nullptr, 1, 0, time++,
                                   WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_double(a.dy),
                                   a.steps);
          } else {
            wl_proxy_marshal_flags(pointer, kAxis, nullptr, 1, 0, time++,
                                   WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_double(a.dy));
          }
          break;
        default:
          break;
      }
      wl_proxy_marshal_flags(pointer, kFrame, nullptr, 1, 0);
    }
    if (wl_display_roundtrip(display) < 0) {
      std::fprintf(stderr, "wl_keys: the compositor refused the keys\n");
      return false;
    }
    return true;
  };

  bool ok = true;
  if (!keys.empty()) {
    ok = type(keys);
  } else {
    // Without keys on the command line: a keyboard that stays plugged in,
    // typing each line read from the standard input and answering "ok" (or
    // "error") once the compositor has it.
    if (wl_display_roundtrip(display) < 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
      const bool typed = type(Words(buffer));
      std::printf(typed ? "ok\n" : "error\n");
      std::fflush(stdout);
      ok = ok && typed;
    }
  }
  if (pointer != nullptr) {
    wl_proxy_marshal_flags(pointer, kPointerDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  }
  wl_proxy_marshal_flags(keyboard, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return ok ? 0 : 1;
}
