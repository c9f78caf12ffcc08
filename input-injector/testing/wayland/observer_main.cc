// wayland_observer: a test client that maps a fullscreen window (on the
// output numbered OBSERVER_OUTPUT in the order of their names, counting from 0, or
// where the compositor likes) and prints, one line each, what the compositor delivers to it:
//
//   ready W H                     configured and drawn, W x H logical pixels
//   enter X Y | leave | motion X Y
//   button CODE STATE             evdev button, 1 pressed, 0 released
//   axis_source S | axis AXIS V | axis_stop AXIS
//   axis_discrete AXIS N | axis_value120 AXIS N
//   keyboard_enter | keyboard_leave
//   keymap FORMAT SIZE ok|bad     bad: it does not compile
//   key CODE STATE KEYSYM         the keysym under the modifiers it was told
//   modifiers DEPRESSED LATCHED LOCKED GROUP
//
// Positions are surface-local, in logical pixels. It ends when its standard
// input does.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "xdg-shell-client.h"

namespace {

struct State {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;
  wl_seat* seat = nullptr;
  // Each output with its name (wl_output 4), numbered in the order of the
  // names: compositors announce them in orders of their own (sway 1.10 the
  // last configured first).
  std::vector<std::pair<std::string, wl_output*>> outputs;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_buffer* buffer = nullptr;
  int width = 0, height = 0;
  int pendingWidth = 0, pendingHeight = 0;
  bool ready = false;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keyState = nullptr;
};

State s;

// What is printed waits here until standard output takes it: the window's
// events are read at once, whatever the reader of its output does, because
// a compositor drops a client that falls behind.
std::string printed;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  printed.append(line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1));
  printed.push_back('\n');
}

// How much of `printed` standard output has taken.
std::size_t written = 0;

// Writes what standard output takes now; false once it is gone.
bool writeSome() {
  while (written < printed.size()) {
    ssize_t wrote = write(1, printed.data() + written, printed.size() - written);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno == EAGAIN) break;
    if (wrote <= 0) return false;
    written += static_cast<std::size_t>(wrote);
  }
  // Dropped from the front only now and then, so that a long backlog is
  // not moved for every write.
  if (written == printed.size() || written > (1u << 20)) {
    printed.erase(0, written);
    written = 0;
  }
  return true;
}

double fixed(wl_fixed_t value) { return wl_fixed_to_double(value); }

// ---- the window --------------------------------------------------------------

wl_buffer* whiteBuffer(int width, int height) {
  int stride = width * 4;
  std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  int fd = memfd_create("observer", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) std::exit(1);
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) std::exit(1);
  std::memset(pixels, 0xff, size);
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(s.shm, fd, static_cast<int32_t>(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void onShellPing(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShellListener = {.ping = onShellPing};

void onToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  s.pendingWidth = width;
  s.pendingHeight = height;
}
void onToplevelClose(void*, xdg_toplevel*) {}
void onToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void onToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {
    .configure = onToplevelConfigure,
    .close = onToplevelClose,
    .configure_bounds = onToplevelBounds,
    .wm_capabilities = onToplevelCapabilities,
};

void onSurfaceConfigure(void*, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  int width = s.pendingWidth > 0 ? s.pendingWidth : 200;
  int height = s.pendingHeight > 0 ? s.pendingHeight : 200;
  if (!s.buffer || width != s.width || height != s.height) {
    if (s.buffer) wl_buffer_destroy(s.buffer);
    s.buffer = whiteBuffer(width, height);
    s.width = width;
    s.height = height;
    wl_surface_attach(s.surface, s.buffer, 0, 0);
    wl_surface_damage(s.surface, 0, 0, width, height);
  }
  wl_surface_commit(s.surface);
  if (s.pendingWidth > 0 && s.pendingHeight > 0) {
    s.ready = true;
    say("ready %d %d", width, height);
  }
}
const xdg_surface_listener kSurfaceListener = {.configure = onSurfaceConfigure};

// ---- the pointer ---------------------------------------------------------------

void onEnter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  say("enter %.15g %.15g", fixed(x), fixed(y));
}
void onLeave(void*, wl_pointer*, uint32_t, wl_surface*) { say("leave"); }
void onMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  say("motion %.15g %.15g", fixed(x), fixed(y));
}
void onButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  say("button %u %u", button, state);
}
void onAxis(void*, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
  say("axis %u %.15g", axis, fixed(value));
}
void onFrame(void*, wl_pointer*) {}
void onAxisSource(void*, wl_pointer*, uint32_t source) { say("axis_source %u", source); }
void onAxisStop(void*, wl_pointer*, uint32_t, uint32_t axis) { say("axis_stop %u", axis); }
void onAxisDiscrete(void*, wl_pointer*, uint32_t axis, int32_t discrete) {
  say("axis_discrete %u %d", axis, discrete);
}
void onAxisValue120(void*, wl_pointer*, uint32_t axis, int32_t value) {
  say("axis_value120 %u %d", axis, value);
}
// Filled member by member: newer libraries add events (for seat versions
// this client does not bind) that a designated list would leave out.
wl_pointer_listener pointerListener() {
  wl_pointer_listener l{};
  l.enter = onEnter;
  l.leave = onLeave;
  l.motion = onMotion;
  l.button = onButton;
  l.axis = onAxis;
  l.frame = onFrame;
  l.axis_source = onAxisSource;
  l.axis_stop = onAxisStop;
  l.axis_discrete = onAxisDiscrete;
  l.axis_value120 = onAxisValue120;
  return l;
}
const wl_pointer_listener kPointerListener = pointerListener();

// ---- the keyboard --------------------------------------------------------------

void onKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  bool ok = false;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      xkb_keymap* keymap = xkb_keymap_new_from_buffer(s.xkb, static_cast<const char*>(text), size - 1,
                                                      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      // The last byte must be the terminating NUL.
      ok = keymap && static_cast<const char*>(text)[size - 1] == '\0';
      munmap(text, size);
      if (keymap) {
        if (s.keyState) xkb_state_unref(s.keyState);
        if (s.keymap) xkb_keymap_unref(s.keymap);
        s.keymap = keymap;
        s.keyState = xkb_state_new(keymap);
      }
    }
  }
  close(fd);
  say("keymap %u %u %s", format, size, ok ? "ok" : "bad");
}
void onKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) { say("keyboard_enter"); }
void onKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { say("keyboard_leave"); }
void onKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  char name[64] = "none";
  if (s.keyState) {
    xkb_keysym_t sym = xkb_state_key_get_one_sym(s.keyState, key + 8);
    if (xkb_keysym_get_name(sym, name, sizeof name) < 0) std::strcpy(name, "none");
  }
  say("key %u %u %s", key, state, name);
}
void onModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                 uint32_t group) {
  if (s.keyState) xkb_state_update_mask(s.keyState, depressed, latched, locked, 0, 0, group);
  say("modifiers %u %u %u %u", depressed, latched, locked, group);
}
void onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {
    .keymap = onKeymap,
    .enter = onKeyboardEnter,
    .leave = onKeyboardLeave,
    .key = onKey,
    .modifiers = onModifiers,
    .repeat_info = onRepeatInfo,
};

// ---- the seat and the registry ---------------------------------------------------

// The seat gains and loses devices as the product's virtual ones come and
// go; each time the objects are made anew.
void onCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
  bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (pointer && !s.pointer) {
    s.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(s.pointer, &kPointerListener, nullptr);
  } else if (!pointer && s.pointer) {
    wl_pointer_release(s.pointer);
    s.pointer = nullptr;
  }
  if (keyboard && !s.keyboard) {
    s.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(s.keyboard, &kKeyboardListener, nullptr);
  } else if (!keyboard && s.keyboard) {
    wl_keyboard_release(s.keyboard);
    s.keyboard = nullptr;
  }
}
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {.capabilities = onCapabilities, .name = onSeatName};

uint32_t lower(uint32_t a, uint32_t b) { return a < b ? a : b; }

void onOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                      int32_t) {}
void onOutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void onOutputDone(void*, wl_output*) {}
void onOutputScale(void*, wl_output*, int32_t) {}
void onOutputName(void* index, wl_output*, const char* name) {
  s.outputs[reinterpret_cast<std::size_t>(index)].first = name;
}
void onOutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {
    .geometry = onOutputGeometry,
    .mode = onOutputMode,
    .done = onOutputDone,
    .scale = onOutputScale,
    .name = onOutputName,
    .description = onOutputDescription,
};

void onGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto bind = [&](const wl_interface* kind, uint32_t wanted) {
    return wl_registry_bind(registry, name, kind, lower(version, wanted));
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    s.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    s.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    s.shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(s.shell, &kShellListener, nullptr);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s.seat) {
    s.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 8));
    wl_seat_add_listener(s.seat, &kSeatListener, nullptr);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto* output = static_cast<wl_output*>(bind(&wl_output_interface, 4));
    s.outputs.push_back({"", output});
    wl_output_add_listener(output, &kOutputListener, reinterpret_cast<void*>(s.outputs.size() - 1));
  }
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = onGlobal, .global_remove = onGlobalRemove};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "observer: no compositor\n");
    return 1;
  }
  fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
  s.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  // The seat may come later: a compositor without input devices (phoc
  // 0.24) makes its seat for the first one.
  if (!s.compositor || !s.shm || !s.shell) {
    std::fprintf(stderr, "observer: the compositor lacks a global it needs\n");
    return 1;
  }
  // The outputs' names.
  wl_display_roundtrip(display);
  std::stable_sort(s.outputs.begin(), s.outputs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  wl_output* output = nullptr;
  if (const char* chosen = std::getenv("OBSERVER_OUTPUT")) {
    std::size_t index = std::strtoul(chosen, nullptr, 10);
    if (index >= s.outputs.size()) {
      std::fprintf(stderr, "observer: no output %zu\n", index);
      return 1;
    }
    output = s.outputs[index].second;
  }
  s.surface = wl_compositor_create_surface(s.compositor);
  s.xdgSurface = xdg_wm_base_get_xdg_surface(s.shell, s.surface);
  xdg_surface_add_listener(s.xdgSurface, &kSurfaceListener, nullptr);
  s.toplevel = xdg_surface_get_toplevel(s.xdgSurface);
  xdg_toplevel_add_listener(s.toplevel, &kToplevelListener, nullptr);
  xdg_toplevel_set_title(s.toplevel, "observer");
  xdg_toplevel_set_fullscreen(s.toplevel, output);
  wl_surface_commit(s.surface);

  for (;;) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    if (wl_display_flush(display) < 0 && errno != EAGAIN) break;
    pollfd fds[3] = {{wl_display_get_fd(display), POLLIN, 0},
                     {0, POLLIN, 0},
                     {1, static_cast<short>(written < printed.size() ? POLLOUT : 0), 0}};
    if (poll(fds, 3, -1) < 0) {
      wl_display_cancel_read(display);
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) {
      if (wl_display_read_events(display) < 0) break;
    } else {
      wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) break;
    if (!writeSome()) return 0;
    if (fds[1].revents) {
      char chunk[64];
      if (read(0, chunk, sizeof chunk) <= 0) {
        fcntl(1, F_SETFL, fcntl(1, F_GETFL) & ~O_NONBLOCK);
        writeSome();
        return 0;
      }
    }
  }
  std::fprintf(stderr, "observer: the connection failed\n");
  return 1;
}
