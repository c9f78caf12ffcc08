// The Linux product against a real headless mutter on a private bus: what a
// client of ours, fullscreen on a monitor, receives.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mutter_launch.h"
#include "observer.h"
#include "process.h"

namespace {

using mutter_testing::Mutter;
using wayland_testing::joined;
using wayland_testing::Observer;
using wayland_testing::only;
using wayland_testing::Product;
using Lines = std::vector<std::string>;

constexpr const char* kFence = "K 122 1\nK 122 0\n";

void expectSilentEnd(Product& product) {
  auto outcome = product.finish();
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

std::vector<std::string> productEnvironment(const Mutter& mutter) {
  return {"DBUS_SESSION_BUS_ADDRESS=" + mutter.busAddress(), "DISPLAY"};
}

class MutterSink : public ::testing::Test {
 protected:
  void SetUp() override {
    product.emplace(PRODUCT_PATH, mutter.compositor(), observer, productEnvironment(mutter));
    // mutter makes the session's keyboard at its first key, before any
    // client has a keyboard to receive it: one key that nobody sees.
    product->write(kFence);
    observer.drain(500);
  }
  void TearDown() override {
    if (product) expectSilentEnd(*product);
  }

  Lines exchange(const std::string& lines) {
    product->write(lines + kFence);
    Lines seen = observer.until("key 59 0");
    EXPECT_FALSE(seen.empty()) << "the fence never arrived after:\n" << lines;
    std::erase_if(seen, [](const std::string& l) { return l.starts_with("key 59 "); });
    return seen;
  }

  Mutter mutter;
  Observer observer{mutter.compositor()};
  std::optional<Product> product;
};

TEST_F(MutterSink, PointerPositions) {
  struct Case {
    const char* stream;
    const char* motion;
  };
  const Case cases[] = {
      {"M 640 400", "motion 640 400"},
      {"M 10.4 10.6", "motion 10.3984375 10.6015625"},
      {"M 2.5 -2.5", "motion 2.5 0"},
      {"M 1279.5 719.75", "motion 1279.5 719.75"},
      {"M -50 5000", "motion 0 719"},
      {"M 1e300 -1e300", "motion 1279 0"},
      {"M inf -inf", "motion 1279 0"},
      {"M -inf inf", "motion 0 719"},
      {"M nan 300", "motion 100 300"},
      {"M 700 nan", "motion 700 200"},
      {"M nan nan", "motion 100 200"},
      {"M 30 40\nM nan 50\nM 60 nan", "motion 60 50"},
  };
  for (const Case& c : cases) {
    exchange("M 100 200\n");
    Lines motions = only(exchange(std::string(c.stream) + "\n"), {"motion", "enter", "leave"});
    ASSERT_FALSE(motions.empty()) << c.stream;
    EXPECT_EQ(motions.back(), c.motion) << c.stream << "\n" << joined(motions);
  }
}

}  // namespace
