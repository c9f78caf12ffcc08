#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <memory>

#include "text/keymap_sources.h"
#include "xconnect/connection.h"

namespace text {

namespace {

struct StateDeleter {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

}  // namespace

std::optional<ActiveKeymap> x11Keymap(xkb_context* context, const backend::Deadline& bound, std::string& error) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return std::nullopt;
  // The keymap's requests are start-up's too, in the connection's bound.
  std::optional<ActiveKeymap> found;
  backend::Opened<xconnect::Connection> opened = xconnect::open(display, bound, [&](xcb_connection_t* x) {
    if (!xkb_x11_setup_xkb_extension(x, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
      return;
    int32_t device = xkb_x11_get_core_keyboard_device_id(x);
    if (device < 0) return;
    ActiveKeymap keymap;
    keymap.keymap.reset(xkb_x11_keymap_new_from_device(context, x, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap.keymap) return;
    std::unique_ptr<xkb_state, StateDeleter> state(xkb_x11_state_new_from_device(keymap.keymap.get(), x, device));
    if (state) {
      keymap.group = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
      keymap.locked = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED);
    }
    keymap.source = std::string("the keymap of X display ") + display;
    found = std::move(keymap);
  });
  if (!opened.made) {
    // No server there: the product would not post to X either.
    if (opened.outcome.kind != backend::Outcome::absent) error = opened.outcome.line;
    return std::nullopt;
  }
  return found;
}

}  // namespace text
