// input-injector-text on a private headless sway, typing into a real foot
// through a running product. With no other keyboard, the seat's keymap is
// the product's own, which xkbcommon builds from XKB_DEFAULT_LAYOUT (sway
// applies no xkb_layout to a virtual keyboard); the companion must learn
// that one from the seat.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/process.h"
#include "testing/wayland/launch.h"
#include "testing/text/layouts.h"
#include "testing/terminal/terminal.h"

namespace {

using terminal_testing::Terminal;
using process_testing::Exit;
using text_testing::Table;
using text_testing::typeThrough;
using Clock = std::chrono::steady_clock;

// Generous, for a loaded machine.
constexpr auto kPatience = std::chrono::seconds(30);

class SwayDesk {
 public:
  explicit SwayDesk(const std::string& layout) {
    terminal_ = std::make_unique<Terminal>(terminal_testing::foot(), sway_.clientEnvironment());
    auto deadline = Clock::now() + kPatience;
    // foot's window has the focus.
    while (!wayland_testing::swayCommand(sway_, "[app_id=foot] focus")) {
      if (Clock::now() > deadline) throw std::runtime_error("foot never showed a window");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::string> env = sway_.clientEnvironment();
    env.insert(env.end(), {"DISPLAY", "XKB_DEFAULT_LAYOUT=" + layout});
    product_ = std::make_unique<process_testing::Child>(PRODUCT_PATH, env);
    // A Shift tap, which types nothing, so that its keyboard is there.
    product_->write("K 56 1\nK 56 0\n");
    // The companion reads the seat's keymap once the seat reports it.
    while (text({}, "\xE2\x98\x83").err.find("seat's keymap") == std::string::npos) {
      if (Clock::now() > deadline) throw std::runtime_error("the seat never reported the product's keymap");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // foot learns of the new keyboard a moment after the seat has it, and
    // keys before that reach it not: spaces until it has read one.
    while (terminal_->received().empty()) {
      if (Clock::now() > deadline) throw std::runtime_error("foot never read a key");
      product_->write("K 49 1\nK 49 0\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    probe_ = terminal_->received();
  }

  // The companion with these arguments and input, on this compositor only,
  // with the default layout its own environment would give.
  Exit text(const std::vector<std::string>& arguments, const std::string& input = "") {
    std::vector<std::string> env = sway_.clientEnvironment();
    env.insert(env.end(), {"DISPLAY", "XKB_DEFAULT_LAYOUT"});
    return process_testing::run(terminal_->script(text_testing::textCommand(arguments)), input, env);
  }
  // Hands the lines to the running product, as a host would, and returns
  // what the terminal has read, all told but the probe's spaces, once it has
  // read `expected`.
  std::string post(const std::string& lines, const std::string& expected) {
    product_->write(lines);
    std::string read = terminal_->waitFor(probe_ + expected);
    return read.starts_with(probe_) ? read.substr(probe_.size()) : read;
  }

 private:
  wayland_testing::Compositor sway_{wayland_testing::sway()};
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<process_testing::Child> product_;
  // What the terminal read of the keys that showed it has the keyboard.
  std::string probe_;
};

class TextOnSway : public ::testing::TestWithParam<Table> {};

TEST_P(TextOnSway, TypesEachTextInTheSeatsLayout) {
  SwayDesk desk(GetParam().layout);
  text_testing::typeTable(desk, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextOnSway, ::testing::ValuesIn(text_testing::kTables),
                         [](const ::testing::TestParamInfo<Table>& info) { return std::string(info.param.layout); });

// Chords by name reach foot too; a named layout wins over the seat's.
TEST(TextOnSwayKeys, ChordsAndANamedLayout) {
  SwayDesk desk("de");
  EXPECT_EQ(typeThrough(desk, {"--keys", "shift+a", "ctrl+c", "return"}, "A\x03\r"), "A\x03\r");
  // us's y is the key where de has z.
  EXPECT_EQ(typeThrough(desk, {"--layout", "us", "y"}, "A\x03\rz"), "A\x03\rz");
}

// On a seat without a keyboard the companion types in the keymap the
// product would upload there, xkbcommon's words unwritten: with names that
// do not compile, xkbcommon's own defaults, and its one line says so.
TEST(TextOnSwayDefaults, NamesThatDoNotCompileGiveWayToUs) {
  wayland_testing::Compositor sway(wayland_testing::sway());
  std::vector<std::string> env = sway.clientEnvironment();
  env.insert(env.end(), {"DISPLAY", "XKB_DEFAULT_LAYOUT=nosuch", "XKB_LOG_LEVEL=debug"});
  // us's y.
  Exit typed = process_testing::run(TEXT_PATH, "y", env);
  EXPECT_EQ(typed.status, 0);
  EXPECT_EQ(typed.out, "K 16 1\nK 16 0\n");
  EXPECT_EQ(typed.err, "");
  Exit refused = process_testing::run(TEXT_PATH, "\xE2\x98\x83", env);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "input-injector-text: cannot type U+2603 '\xE2\x98\x83' (line 1, column 1): no key types it in xkbcommon's "
            "default keymap (XKB_DEFAULT_LAYOUT=nosuch does not compile: English (US) instead), the compositor's seat "
            "having no keyboard; nothing written (--skip leaves it out)\n");
}

}  // namespace
