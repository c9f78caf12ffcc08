#include <cstdlib>

#include "text/keymap_sources.h"

namespace text {

std::optional<Keymap> namedKeymap(xkb_context* context, const std::string& layout, std::string& error) {
  std::string name = layout, variant;
  if (std::size_t comma = layout.find(','); comma != std::string::npos) {
    name = layout.substr(0, comma);
    variant = layout.substr(comma + 1);
  }
  xkb_rule_names names{};
  if (!layout.empty()) {
    names.layout = name.c_str();
    names.variant = variant.c_str();
  }
  Keymap keymap;
  keymap.keymap.reset(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap.keymap) {
    error = layout.empty() ? "xkbcommon could not compile its default keymap (XKB_DEFAULT_LAYOUT and the rest)"
                           : "xkbcommon knows no layout " + layout +
                                 " (names as setxkbmap takes them: de, fr, us,intl)";
    return std::nullopt;
  }
  if (!layout.empty()) {
    keymap.source = "layout " + layout;
  } else {
    const char* fromEnvironment = std::getenv("XKB_DEFAULT_LAYOUT");
    keymap.source = std::string("xkbcommon's default keymap (layout ") +
                    (fromEnvironment && *fromEnvironment ? fromEnvironment : "us") + ")";
  }
  return keymap;
}

}  // namespace text
