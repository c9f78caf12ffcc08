// input-injector-text: writes the K lines that type a text in the layout of
// the desktop input-injector posts to, or that press keys by name. Writes
// nothing on standard output unless all of it can be typed.
#include <cstdio>
#include <string>
#include <vector>

#include "check/printable.h"
#include "text/arguments.h"
#include "text/chords.h"
#include "text/input.h"
#include "text/layout.h"
#include "text/options.h"
#include "core/platform.h"
#include "text/typing.h"

namespace {

// One line on standard error; what came from elsewhere in it (a server's
// reason, a name from the command line) is escaped.
int fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "input-injector-text: %s\n", check::printable(message).c_str());
  return status;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Lines written to a closed standard output would go to the /dev/null
  // that holds its place: that is a failed write too.
  const bool outputClosed = platform::streamClosed(1);
  platform::holdStandardStreams();
  // A reader that goes away is a failed write, told in one line, not a
  // silent death.
  platform::keepOnBrokenPipe();
  std::string error;
  std::optional<text::Options> options = text::readOptions(text::arguments(argc, argv), error);
  if (!options) return fail(error + "; see --help", 2);
  if (options->help) {
    std::fputs(text::kUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::printf("input-injector-text %s\n", INJECTOR_VERSION);
    return 0;
  }

  std::string lines;
  if (options->keys) {
    for (const std::string& chord : options->words) {
      std::string unknown;
      if (!text::appendChord(lines, chord, unknown))
        return fail(text::refusalOf(chord, unknown) + ": the names are in man input-injector, KEYCODES");
    }
  } else {
    std::string input;
    if (options->words.empty()) {
      if (!text::readAll(0, input, error)) return fail(error);
    } else {
      input = joined(options->words);
    }
    std::unique_ptr<text::Layout> layout = text::openLayout(options->layout, error);
    if (!layout) return fail(error);
    text::Typed typed = text::type(input, *layout);
    if (typed.invalid) return fail("the text is not UTF-8 at byte " + std::to_string(typed.invalidByte + 1));
    for (const text::Missing& missing : typed.missing) {
      std::string what = text::describe(missing) + ": no key types it in " + layout->source();
      if (!options->skip) return fail("cannot type " + what + "; nothing written (--skip leaves it out)");
      fail("skipped " + what);
    }
    lines = std::move(typed.lines);
  }
  if (outputClosed && !lines.empty()) return fail("could not write the lines to standard output: it is closed");
  platform::binaryMode(1);
  if (std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size() || std::fflush(stdout) != 0)
    return fail("could not write the lines to standard output");
  return 0;
}
