// builtin_keymap_gen: run at build time, writes the source of xkb/builtin_keymap.h's
// data: the keymap xkbcommon compiles from its own defaults on this machine
// (the environment's names left out), as xkbcommon writes it, and the table of
// its modifier keys among the keycode table's, when that table follows them
// exactly as xkbcommon's state does. A machine without xkb data gives an
// empty keymap, and the product then compiles one at its first key.
//
//   builtin_keymap_gen KEYCODES_TSV OUT.cc
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "xkb/modifiers.h"

namespace {

void discard(xkb_context*, xkb_log_level, const char*, va_list) {}

// The evdev codes of the keycode table, its third column.
std::vector<uint16_t> evdevCodes(const char* path) {
  std::ifstream in(path);
  std::vector<uint16_t> codes;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string macos, key, evdev;
    std::getline(fields, macos, '\t');
    std::getline(fields, key, '\t');
    std::getline(fields, evdev, '\t');
    if (!evdev.empty()) codes.push_back(static_cast<uint16_t>(std::stoul(evdev)));
  }
  return codes;
}

void bytes(std::ostream& out, const char* name, const std::string& data) {
  out << "const unsigned char " << name << "[] = {";
  for (std::size_t i = 0; i < data.size(); ++i)
    out << (i % 24 ? "" : "\n   ") << ' ' << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ',';
  out << "\n    0};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: builtin_keymap_gen KEYCODES_TSV OUT.cc\n");
    return 2;
  }
  std::vector<uint16_t> codes = evdevCodes(argv[1]);
  if (codes.empty()) {
    std::fprintf(stderr, "builtin_keymap_gen: no evdev codes in %s\n", argv[1]);
    return 1;
  }
  std::string text, layout;
  std::vector<xkb::ModifierKey> keys;
  bool exact = false;
  // Silent, and blind to XKB_DEFAULT_LAYOUT and the rest: the product reads
  // those at run time.
  xkb_context* context = xkb_context_new(
      static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  if (context) {
    xkb_context_set_log_fn(context, discard);
    xkb_context_include_path_append_default(context);
  }
  xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
  if (keymap) {
    // The text is uploaded as written, and followed on the keymap it
    // compiles to.
    char* written = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (written) {
      text = written;
      std::free(written);
    }
    xkb_keymap* uploaded = text.empty() ? nullptr
                                        : xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                     XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!uploaded) text.clear();
    if (uploaded) {
      if (const char* name = xkb_keymap_num_layouts(uploaded) ? xkb_keymap_layout_get_name(uploaded, 0) : nullptr)
        layout = name;
      std::optional<std::vector<xkb::ModifierKey>> table = xkb::tableOf(uploaded, codes);
      exact = table.has_value();
      if (table) keys = std::move(*table);
      if (!exact) {
        std::printf("builtin_keymap_gen: the default keymap's modifiers are more than a table: "
                    "the product follows them on the keymap compiled at its first key\n");
      }
      xkb_keymap_unref(uploaded);
    }
    xkb_keymap_unref(keymap);
  } else {
    std::printf("builtin_keymap_gen: xkbcommon compiles no default keymap here (no xkb data?): "
                "the product compiles one at its first key\n");
  }
  if (context) xkb_context_unref(context);

  std::ostringstream out;
  out << "// Written by builtin_keymap_gen at build time from this machine's xkbcommon\n"
         "// and xkb data: not to be edited.\n"
         "#include \"xkb/builtin_keymap.h\"\n\n"
         "namespace xkb::builtin {\n\nnamespace {\n\n";
  bytes(out, "kText", text);
  bytes(out, "kLayout", layout);
  out << "const ModifierKey kKeys[] = {";
  for (const auto& k : keys)
    out << "\n    {" << k.evdev << ", ModifierKey::" << (k.kind == xkb::ModifierKey::set ? "set" : "lock") << ", 0x"
        << std::hex << k.mask << std::dec << "},";
  out << "\n    {0, ModifierKey::set, 0}};\n\n}  // namespace\n\n"
      << "const std::string_view text(reinterpret_cast<const char*>(kText), " << (text.empty() ? 0 : text.size() + 1)
      << ");\n"
      << "const std::string_view layout(reinterpret_cast<const char*>(kLayout), " << layout.size() << ");\n"
      << "const bool modifiersExact = " << (exact ? "true" : "false") << ";\n"
      << "const std::span<const ModifierKey> modifierKeys(kKeys, " << keys.size() << ");\n\n"
      << "}  // namespace xkb::builtin\n";
  std::ofstream file(argv[2]);
  file << out.str();
  return file.good() ? 0 : 1;
}
