// The xkbcommon calls the product makes, each forwarded to libxkbcommon,
// which is opened at the first of them rather than linked: only a Wayland
// keyboard or mutter's keymap needs it, and a start-up on X loads none of
// it. Without the library every call fails as xkbcommon fails without its
// data: no context, no keymap.
#include <xkbcommon/xkbcommon.h>

#include "backend/loaded.h"

namespace {

void* library() {
  static void* handle = dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

}  // namespace

#define INJECTOR_XKB(result, name, parameters, arguments, failed) \
  INJECTOR_LOADED(library, result, name, parameters, arguments, failed)

INJECTOR_XKB(xkb_context*, xkb_context_new, (enum xkb_context_flags flags), (flags), nullptr)
INJECTOR_XKB(void, xkb_context_unref, (xkb_context * context), (context), void())
INJECTOR_XKB(int, xkb_context_include_path_append_default, (xkb_context * context), (context), 0)
INJECTOR_XKB(void, xkb_context_set_log_fn,
             (xkb_context * context,
              void (*log)(xkb_context* context, enum xkb_log_level level, const char* format, va_list args)),
             (context, log), void())
INJECTOR_XKB(xkb_keymap*, xkb_keymap_new_from_names,
             (xkb_context * context, const xkb_rule_names* names, enum xkb_keymap_compile_flags flags),
             (context, names, flags), nullptr)
INJECTOR_XKB(xkb_keymap*, xkb_keymap_new_from_string,
             (xkb_context * context, const char* text, enum xkb_keymap_format format,
              enum xkb_keymap_compile_flags flags),
             (context, text, format, flags), nullptr)
INJECTOR_XKB(xkb_keymap*, xkb_keymap_new_from_buffer,
             (xkb_context * context, const char* buffer, size_t length, enum xkb_keymap_format format,
              enum xkb_keymap_compile_flags flags),
             (context, buffer, length, format, flags), nullptr)
INJECTOR_XKB(char*, xkb_keymap_get_as_string, (xkb_keymap * keymap, enum xkb_keymap_format format),
             (keymap, format), nullptr)
INJECTOR_XKB(xkb_layout_index_t, xkb_keymap_num_layouts, (xkb_keymap * keymap), (keymap), 0)
INJECTOR_XKB(const char*, xkb_keymap_layout_get_name, (xkb_keymap * keymap, xkb_layout_index_t index),
             (keymap, index), nullptr)
INJECTOR_XKB(void, xkb_keymap_unref, (xkb_keymap * keymap), (keymap), void())
INJECTOR_XKB(xkb_state*, xkb_state_new, (xkb_keymap * keymap), (keymap), nullptr)
INJECTOR_XKB(void, xkb_state_unref, (xkb_state * state), (state), void())
INJECTOR_XKB(enum xkb_state_component, xkb_state_update_key,
             (xkb_state * state, xkb_keycode_t key, enum xkb_key_direction direction), (state, key, direction),
             static_cast<enum xkb_state_component>(0))
INJECTOR_XKB(xkb_mod_mask_t, xkb_state_serialize_mods, (xkb_state * state, enum xkb_state_component components),
             (state, components), 0)
INJECTOR_XKB(xkb_layout_index_t, xkb_state_serialize_layout,
             (xkb_state * state, enum xkb_state_component components), (state, components), 0)
