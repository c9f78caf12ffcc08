// Where an xkb keymap comes from on Linux, one file each: the X server's
// (keymap_x11.cc), the Wayland seat's (keymap_wayland.cc) and xkb rules
// names (keymap_names.cc).
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <string>

#include "backend/deadline.h"
#include "xkb/context.h"

namespace text {

// A keymap with the group and locks in effect, and where it came from.
struct ActiveKeymap {
  xkb::Keymap keymap;
  // The group in effect and the locked modifiers, where the server says.
  xkb_layout_index_t group = 0;
  xkb_mod_mask_t locked = 0;
  std::string source;
};

// The keymap of the X server in DISPLAY, with its current group and locks;
// none when no server answers or it has no XKB, and none with the reason in
// `error` when it refuses the connection or accepted it and had not
// answered by `bound`.
std::optional<ActiveKeymap> x11Keymap(xkb_context* context, const backend::Deadline& bound, std::string& error);

// The keymap of the first seat of the compositor in WAYLAND_DISPLAY; none
// when no compositor answers. A seat without a keyboard gives the default
// keymap, as the product then uploads that one. None with the reason in
// `error` when the compositor accepted and had not answered by `bound`.
std::optional<ActiveKeymap> waylandKeymap(xkb_context* context, const backend::Deadline& bound, std::string& error);

// The keymap of xkb rules names: "LAYOUT[,VARIANT]", or for an empty text
// the default keymap as the product makes it (xkb::defaultKeymap()). None,
// with the reason in `error`, when xkbcommon cannot compile it.
std::optional<ActiveKeymap> namedKeymap(xkb_context* context, const std::string& layout, std::string& error);

}  // namespace text
