#include "xkb/upload.h"

#include <cstdlib>
#include <cstring>

#include "xkb/builtin_keymap.h"
#include "xkb/context.h"

namespace xkb {

namespace {

// A compiled keymap's text as xkbcommon writes it, with its NUL, and the
// state on it.
Upload compiled(Keymap keymap, std::string words) {
  Upload upload;
  if (!keymap) return upload;
  char* written = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!written) return upload;
  upload.owned.assign(written, std::strlen(written) + 1);
  std::free(written);
  upload.text = upload.owned;
  upload.modifiers = stateOn(keymap.get());
  upload.words = std::move(words);
  return upload;
}

}  // namespace

Upload seatUpload(std::string text) {
  Upload upload;
  if (text.empty() || text.back() != '\0') return upload;
  Context context = silentContext();
  if (!context) return upload;
  Keymap keymap(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                           XKB_KEYMAP_COMPILE_NO_FLAGS));
  upload.modifiers = stateOn(keymap.get());
  if (!upload.modifiers) return upload;
  // Uploaded as it came.
  upload.owned = std::move(text);
  upload.text = upload.owned;
  upload.words = "the seat's keymap";
  return upload;
}

bool defaultIsBuiltIn() { return !builtin::text.empty() && !environmentNamesDefault(); }

Upload defaultUpload() {
  if (!defaultIsBuiltIn()) {
    DefaultKeymap defaults = defaultKeymap();
    std::string words = defaults.words();
    return compiled(std::move(defaults.keymap), std::move(words));
  }
  Upload upload;
  upload.text = builtin::text;
  upload.words = "the default keymap";
  if (builtin::modifiersExact) {
    upload.modifiers = fromTable(builtin::modifierKeys);
    return upload;
  }
  // Modifiers that a table cannot follow are followed on the keymap itself.
  if (Context context = silentContext()) {
    Keymap keymap(xkb_keymap_new_from_string(context.get(), builtin::text.data(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS));
    upload.modifiers = stateOn(keymap.get());
  }
  return upload;
}

}  // namespace xkb
