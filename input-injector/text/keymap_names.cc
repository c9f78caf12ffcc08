#include <cstdlib>
#include <utility>

#include "text/keymap_sources.h"
#include "xkb/context.h"

namespace text {

std::optional<ActiveKeymap> namedKeymap(xkb_context* context, const std::string& layout, std::string& error) {
  std::string name = layout, variant;
  if (std::size_t comma = layout.find(','); comma != std::string::npos) {
    name = layout.substr(0, comma);
    variant = layout.substr(comma + 1);
  }
  ActiveKeymap keymap;
  if (layout.empty()) {
    // The one the product would upload to a seat without a keyboard.
    xkb::DefaultKeymap defaults = xkb::defaultKeymap();
    if (!defaults.keymap) {
      error = "xkbcommon could not compile its default keymap, nor its own defaults (no xkb data?)";
      return std::nullopt;
    }
    keymap.keymap = std::move(defaults.keymap);
    const char* fromEnvironment = std::getenv("XKB_DEFAULT_LAYOUT");
    keymap.source = "xkbcommon's default keymap" +
                    (!defaults.fallback.empty() ? defaults.fallback
                                                : std::string(" (layout ") +
                                                      (fromEnvironment && *fromEnvironment ? fromEnvironment : "us") +
                                                      ")");
    return keymap;
  }
  xkb_rule_names names{};
  names.layout = name.c_str();
  names.variant = variant.c_str();
  keymap.keymap.reset(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap.keymap) {
    error = "xkbcommon knows no layout " + layout + " (names as setxkbmap takes them: de, fr, us,intl)";
    return std::nullopt;
  }
  keymap.source = "layout " + layout;
  return keymap;
}

}  // namespace text
