#include "text/options.h"

#include <algorithm>

namespace text {

const char kUsage[] =
    "usage: input-injector-text [--layout LAYOUT[,VARIANT]] [--skip] [TEXT...]\n"
    "       input-injector-text --keys NAME[+NAME...]...\n"
    "Writes the K lines that type TEXT (or standard input) in the keyboard layout of the\n"
    "desktop input-injector posts to, or that press keys by name; pipe them to input-injector.\n"
    "  --layout L  the xkb layout L (and variant) instead of the desktop's\n"
    "  --skip      leave out characters the layout cannot type, naming them, instead of failing\n"
    "  --keys      the words are key names and chords such as ctrl+c (man input-injector, KEYCODES)\n"
    "  --help, --version\n";

namespace {

// LAYOUT or LAYOUT,VARIANT, each a name of its own, of letters, digits,
// '_' and '-' as xkb's layouts and variants are named: xkbcommon would take
// a third part, an empty one or its own syntax ("us+de", "us:2",
// "de(nodeadkeys)") silently, and type in another layout than the one
// asked for. The reason in `error` when it is not.
bool isLayout(const std::string& value, std::string& error) {
  std::size_t comma = value.find(',');
  auto named = [](const std::string& part) {
    return !part.empty() && std::ranges::all_of(part, [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
  };
  if (named(value.substr(0, comma)) && (comma == std::string::npos || named(value.substr(comma + 1))))
    return true;
  error = "--layout takes LAYOUT or LAYOUT,VARIANT, such as --layout de or --layout us,intl, not '" + value + "'";
  return false;
}

}  // namespace

std::optional<Options> readOptions(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  bool optionsOver = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (optionsOver || word.size() < 2 || word[0] != '-') {
      options.words.push_back(word);
    } else if (word == "--") {
      optionsOver = true;
    } else if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (word == "--version") {
      options.version = true;
    } else if (word == "--keys") {
      options.keys = true;
    } else if (word == "--skip") {
      options.skip = true;
    } else if (word == "--layout") {
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
        error = "--layout needs a layout, such as --layout de or --layout us,intl";
        return std::nullopt;
      }
      options.layout = arguments[++i];
      if (!isLayout(options.layout, error)) return std::nullopt;
    } else if (word.rfind("--layout=", 0) == 0 && word.size() > 9) {
      options.layout = word.substr(9);
      if (!isLayout(options.layout, error)) return std::nullopt;
    } else {
      error = "unknown option " + word + " (a text that starts with '-' goes after --)";
      return std::nullopt;
    }
  }
  if (options.keys && options.words.empty() && !options.help && !options.version) {
    error = "--keys needs at least one key name, such as --keys ctrl+c";
    return std::nullopt;
  }
  return options;
}

}  // namespace text
