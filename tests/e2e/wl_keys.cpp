// Types keys on a Wayland compositor through a virtual keyboard, as a real
// keyboard would: the keyboard carries a real XKB keymap (evdev rules, pc105,
// the layout given, "us" by default), so that the focused client, XWayland
// included, sees the usual key codes and key names.
//
//   wl_keys [--layout LAYOUT] KEY...
//
// KEY is a keysym name (F1, Return, 1, Escape, h) typed by the key of the
// layout's first group that gives it unshifted (else shifted), pressed and
// released; "<AE01>" names a key by its XKB name instead. The program returns
// once the compositor has read every key. It uses WAYLAND_DISPLAY.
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

struct Globals {
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, manager_interface.name) == 0) {
    globals->manager =
        static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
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

  // Types one line of keys; returns once the compositor has handled every
  // request before the round trip, the keys included.
  auto type = [&](const std::vector<std::string>& line) {
    std::vector<xkb_keycode_t> codes;
    for (const std::string& key : line) {
      const xkb_keycode_t code = Find(keymap, key);
      if (code == XKB_KEYCODE_INVALID) {
        std::fprintf(stderr, "wl_keys: no key gives %s on layout %s\n", key.c_str(),
                     layout.c_str());
        return false;
      }
      codes.push_back(code);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto time = static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    for (xkb_keycode_t code : codes) {
      for (std::uint32_t state : {WL_KEYBOARD_KEY_STATE_PRESSED, WL_KEYBOARD_KEY_STATE_RELEASED}) {
        wl_proxy_marshal_flags(keyboard, kKey, nullptr, 1, 0, time++, code - 8, state);
      }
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
  wl_proxy_marshal_flags(keyboard, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return ok ? 0 : 1;
}
