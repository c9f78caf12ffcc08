// The command line of input-injector-text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace text {

struct Options {
  bool help = false;
  bool version = false;
  // --keys: the words are chords of key names, not text.
  bool keys = false;
  // --skip: characters the layout lacks are left out and named, not fatal.
  bool skip = false;
  // --layout: xkb rules names, in place of the desktop's layout.
  std::string layout;
  // The text (joined by spaces) or the chords; none: the text is standard
  // input.
  std::vector<std::string> words;
};

// Reads the arguments after the program's name; none, with the reason in
// `error`, for an unknown option or one missing its value. "--" ends the
// options, so that a text may start with "-".
std::optional<Options> readOptions(const std::vector<std::string>& arguments, std::string& error);

// The usage text for --help.
extern const char kUsage[];

}  // namespace text
