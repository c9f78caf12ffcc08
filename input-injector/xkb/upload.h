// The keymap a virtual keyboard uploads, with what follows its modifiers:
// the seat's own text as it came, or the default keymap, built in where the
// environment names none, so that nothing is compiled for it at run time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "xkb/modifiers.h"

namespace xkb {

struct Upload {
  // The text as uploaded, with its terminating NUL: `owned`, or the
  // built-in keymap's.
  std::string_view text;
  std::string owned;
  // Null when the text gives no keymap: nothing can be uploaded.
  std::unique_ptr<Modifiers> modifiers;
  // Which keymap it is, in words for the check: "the seat's keymap", "the
  // default keymap".
  std::string words;
};

// The seat's keymap, as wayland::seatKeymap() gives it; compiled, since its
// modifiers can only be followed on it. No modifiers when it does not.
Upload seatUpload(std::string text);

// The default keymap: the built-in one (xkb/builtin_keymap.h) where the
// environment names none and the build had one, else defaultKeymap().
Upload defaultUpload();

// Whether defaultUpload() compiles nothing to tell which keymap it gives: then
// it is "the default keymap".
bool defaultIsBuiltIn();

}  // namespace xkb
