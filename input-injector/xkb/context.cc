#include "xkb/context.h"

#include <cstdarg>
#include <cstdlib>

#include "xkb/builtin_keymap.h"

namespace xkb {

namespace {

void discard(xkb_context*, xkb_log_level, const char*, va_list) {}

// The variables xkbcommon reads for its default names, in its order.
constexpr const char* kNames[] = {"XKB_DEFAULT_RULES", "XKB_DEFAULT_MODEL", "XKB_DEFAULT_LAYOUT",
                                  "XKB_DEFAULT_VARIANT", "XKB_DEFAULT_OPTIONS"};

// Those the environment sets, as NAME=value, with a comma between; and
// how many.
std::string environmentNames(int& count) {
  std::string set;
  count = 0;
  for (const char* name : kNames) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    set += (set.empty() ? "" : ", ") + std::string(name) + "=" + value;
    ++count;
  }
  return set;
}

}  // namespace

Context silentContext(xkb_context_flags flags) {
  // The default include paths are added only once the log is routed: adding
  // them logs at XKB_LOG_LEVEL=debug.
  Context context(xkb_context_new(static_cast<xkb_context_flags>(flags | XKB_CONTEXT_NO_DEFAULT_INCLUDES)));
  if (!context) return nullptr;
  xkb_context_set_log_fn(context.get(), discard);
  if (!(flags & XKB_CONTEXT_NO_DEFAULT_INCLUDES) && !xkb_context_include_path_append_default(context.get()))
    return nullptr;
  return context;
}

std::string DefaultKeymap::words() const {
  if (!keymap) return "no keymap (xkbcommon compiles none, not even its own defaults: keys are dropped)";
  return "the default keymap" + fallback;
}

bool environmentNamesDefault() {
  int count = 0;
  environmentNames(count);
  return count > 0;
}

namespace {

// xkbcommon's own defaults, without the environment's names: the built-in
// keymap, which they gave at build time, or where the build had none,
// compiled from them now.
Keymap ownDefaults() {
  Keymap keymap;
  if (!builtin::text.empty()) {
    if (Context context = silentContext())
      keymap.reset(xkb_keymap_new_from_string(context.get(), builtin::text.data(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                              XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (keymap) return keymap;
  }
  if (Context context = silentContext(XKB_CONTEXT_NO_ENVIRONMENT_NAMES))
    keymap.reset(xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
  return keymap;
}

}  // namespace

DefaultKeymap defaultKeymap() {
  DefaultKeymap made;
  int count = 0;
  std::string set = environmentNames(count);
  if (set.empty()) {
    made.keymap = ownDefaults();
    return made;
  }
  if (Context context = silentContext())
    made.keymap.reset(xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (made.keymap) return made;
  made.keymap = ownDefaults();
  if (!made.keymap) return made;
  const char* layout =
      xkb_keymap_num_layouts(made.keymap.get()) ? xkb_keymap_layout_get_name(made.keymap.get(), 0) : nullptr;
  made.fallback = " (" + set + (count == 1 ? " does" : " do") + " not compile: " +
                  (layout && *layout ? std::string(layout) : std::string("xkbcommon's own defaults")) + " instead)";
  return made;
}

}  // namespace xkb
