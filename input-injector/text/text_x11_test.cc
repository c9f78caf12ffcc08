// input-injector-text on a private Xvfb set to us, de and fr in turn: its
// lines, posted by the product, typed into a real xterm, whose shell writes
// what it read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "testing/text/layouts.h"
#include "testing/terminal/terminal.h"
#include "testing/x11/fake_x_server.h"
#include "testing/x11/launch.h"

namespace {

using terminal_testing::Terminal;
using text_testing::Table;
using text_testing::typeThrough;
using process_testing::Exit;

// An X server with this layout and an xterm on it under the pointer, which
// gives it the keyboard focus.
class Desk {
 public:
  explicit Desk(const std::string& layout) : observer_(server_.name()) {
    std::string command = "setxkbmap -display " + server_.name() + " " + layout;
    if (std::system(command.c_str()) != 0) throw std::runtime_error(command + " failed");
    terminal_ = std::make_unique<Terminal>(terminal_testing::xterm(server_.name()), std::vector<std::string>{});
    observer_.warpPointer(100, 100);
  }

  const std::string& display() const { return server_.name(); }
  // The companion with these arguments and input, on this server only,
  // with these environment entries besides.
  Exit text(const std::vector<std::string>& arguments, const std::string& input = "",
               const std::vector<std::string>& env = {}) {
    return process_testing::run(terminal_->script(text_testing::textCommand(arguments)), input,
                                process_testing::plus({"DISPLAY=" + server_.name(), "WAYLAND_DISPLAY"}, env));
  }
  // Posts the lines through the product and returns what the terminal has
  // read by then, all told, once it has read `expected`.
  std::string post(const std::string& lines, const std::string& expected) {
    observer_.run(lines);
    return terminal_->waitFor(expected);
  }

 private:
  x11_testing::XServer server_;
  x11_testing::Observer observer_;
  std::unique_ptr<Terminal> terminal_;
};

class TextOnX : public ::testing::TestWithParam<Table> {};

TEST_P(TextOnX, TypesEachTextInTheServersLayout) {
  Desk desk(GetParam().layout);
  text_testing::typeTable(desk, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TextOnX,
    ::testing::ValuesIn(text_testing::kTables),
    [](const ::testing::TestParamInfo<Table>& info) { return std::string(info.param.layout); });

// A character no layout has: nothing on standard output, so that a host
// types nothing; --skip types the rest and names what it left out.
TEST(TextOnXMissing, RefusesTheWholeTextOrSkipsWithSkip) {
  Desk desk("us");
  Exit refused = desk.text({}, "a\xE2\x98\x83");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("U+2603 '\xE2\x98\x83' (line 1, column 2)"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << "one line: " << refused.err;

  Exit skipped = desk.text({"--skip", "a\xE2\x98\x83" "b"});
  EXPECT_EQ(skipped.status, 0);
  EXPECT_NE(skipped.err.find("skipped U+2603"), std::string::npos) << skipped.err;
  EXPECT_EQ(desk.post(skipped.out, "ab"), "ab");
}

// A locale without a compose table, on a layout with dead keys: still one
// line, xkbcommon's complaint about the locale unwritten.
TEST(TextOnXMissing, OneLineUnderALocaleWithoutComposeTable) {
  Desk desk("de");
  Exit refused = desk.text({}, "\xE2\x98\x83", {"LC_ALL=xx_XX.UTF-8"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "input-injector-text: cannot type U+2603 '\xE2\x98\x83' (line 1, column 1): no key types it "
                         "in the keymap of X display " + desk.display() + "; nothing written (--skip leaves it out)\n");
}

// A server that refuses the companion would refuse the product: status 1
// and one line that names the refusal, its reason escaped, and not a byte
// from libxcb itself.
TEST(TextOnXRefused, OneLineNamesTheRefusal) {
  std::string cookies = ::testing::TempDir() + "text_cookie_" + std::to_string(getpid());
  x11_testing::writeCookieFile(cookies);
  x11_testing::XServer guarded({"-auth", cookies});
  auto plain = x11_testing::FakeXServer::refusing("go away");
  auto hostile = x11_testing::FakeXServer::refusing("go\x1b[31m away\a");
  struct Case {
    std::string display, reason;
  };
  const Case cases[] = {
      {guarded.name(), "Authorization required, but no authorization protocol specified"},
      {plain.name(), "go away"},
      {hostile.name(), "go\\x1B[31m away\\x07"},
  };
  for (const Case& c : cases) {
    Exit refused = process_testing::run(
        TEXT_PATH, "a", {"DISPLAY=" + c.display, "XAUTHORITY=/nonexistent", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"});
    EXPECT_EQ(refused.status, 1) << c.display;
    EXPECT_EQ(refused.out, "") << c.display;
    EXPECT_EQ(refused.err, "input-injector-text: X display " + c.display + " refused the connection (" + c.reason +
                               "): XAUTHORITY (or ~/.Xauthority) must hold the display's cookie\n");
  }
  std::remove(cookies.c_str());
}

// Chords by name, and a layout named on the command line, which wins over
// the server's: de's z is the key where us has y.
TEST(TextOnXKeys, ChordsAndANamedLayout) {
  Desk desk("us");
  EXPECT_EQ(typeThrough(desk, {"--keys", "shift+a", "ctrl+c", "Return"}, "A\x03\r"), "A\x03\r");
  EXPECT_EQ(typeThrough(desk, {"--layout", "de", "zy"}, "A\x03\ryz"), "A\x03\ryz");

  Exit unknown = desk.text({"--keys", "ctrl+nokey"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("'nokey'"), std::string::npos) << unknown.err;
}

// Caps Lock on at the server: the letters still come out as asked.
TEST(TextOnXKeys, CapsLockOnTypesTheCharactersAsked) {
  Desk desk("us");
  desk.post("K 57 1\nK 57 0\n", "");
  EXPECT_EQ(typeThrough(desk, {"aB1"}, "aB1"), "aB1");
}

}  // namespace
