// The portal backend on KDE: KWin 6 with xdg-desktop-portal-kde, the product
// run as a sandboxed host, whose bus goes through a proxy that shows only
// the portal, as a Flatpak's does. The first run shows KDE's dialog, which
// the rig answers as a person would, while the product's start-up waits;
// the restore token then starts the next run with no dialog. What a window
// of the observer client receives shows what arrived.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "portal/token.h"
#include "testing/check_run.h"
#include "testing/contract.h"
#include "testing/process.h"
#include "testing/kwin/launch.h"
#include "testing/kwin/portal.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/observer.h"
#include "testing/wayland/product_expect.h"

namespace {

using namespace wayland_testing;
using namespace std::chrono_literals;

// The file's mode bits, or -1 when it is not there.
int modeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

class KdePortal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kwin_testing::portalInstalled())
      GTEST_FAIL() << "KDE's portal with ConnectToEIS is missing: tools/install-kwin installs it on Debian 13";
    kwin = std::make_unique<Compositor>(kwin_testing::kwinWithPortal(PRODUCT_PATH));
    kwin_testing::awaitPortal(*kwin);
    observer = std::make_unique<Observer>(*kwin);
  }

  // Starts the product in the sandbox, the dialog answered with `given`
  // while its start-up waits (the probes' lines wait in its pipe).
  std::unique_ptr<Product> start(kwin_testing::Answer given) {
    bool answered = true;
    std::jthread person([&] { answered = kwin_testing::answer(*kwin, given, 60s); });
    auto product = std::make_unique<Product>(PRODUCT_PATH, *kwin, *observer, kwin_testing::sandboxEnvironment(*kwin));
    person.join();
    EXPECT_TRUE(answered) << "the dialog never became the active window";
    return product;
  }

  std::string tokenFile() const {
    return kwin->directory() + "/state/input-injector/" + portal::kTokenFileName;
  }

  std::unique_ptr<Compositor> kwin;
  std::unique_ptr<Observer> observer;
};

// The contract's table (testing/contract.h) through the portal's EIS: as on
// KWin's own, KWin keeps the 1/256 pixel and holds the pointer to the last
// whole pixel; the wheel is the portal's whole clicks, 15 pixels each.
TEST_F(KdePortal, OneDialogThenTheTableHolds) {
  auto product = start(kwin_testing::Answer::allow);
  EXPECT_EQ(modeOf(kwin->directory() + "/state/input-injector"), 0700);
  EXPECT_EQ(modeOf(tokenFile()), 0600);

  const contract_testing::Point from{100, 200};
  for (const contract_testing::Position& c :
       contract_testing::positions({0, 0, kwin_testing::kWidth, kwin_testing::kHeight}, from)) {
    std::vector<std::string> seen = exchange(*product, *observer, "M 100 200\n" + c.stream + "\n");
    contract_testing::Point at = from;
    contract_testing::lastAt(seen, "motion", at);
    EXPECT_EQ(at, c.at(c.inLastPixel)) << c.stream << ": " << contract_testing::describe(at);
  }
  expectButtons(*product, *observer);

  const kwin_testing::Keys keys = kwin_testing::modifierKeys();
  auto typed = exchange(*product, *observer, keys.stream);
  EXPECT_EQ(only(typed, {"key ", "modifiers"}), keys.seen) << joined(typed);

  const contract_testing::Wheel wheel = contract_testing::wheel();
  auto scrolled = exchange(*product, *observer, wheel.stream);
  std::vector<std::string> clicks;
  for (const contract_testing::Turn& turn : wheel.turns) {
    if (turn.clicks == 0) continue;
    clicks.push_back("axis_value120 0 " + std::to_string(-turn.clicks * 120));
    clicks.push_back("axis 0 " + std::to_string(-turn.clicks * 15));
  }
  EXPECT_EQ(only(scrolled, {"axis 0", "axis_value120"}), clicks) << joined(scrolled);
  expectSilentEnd(*product);
}

// The token that the first run kept starts the second with no dialog; the
// check, which shows none itself, says which run will ask.
TEST_F(KdePortal, TheSecondRunAsksNothing) {
  const std::vector<std::string> env = kwin_testing::sandboxEnvironment(*kwin);
  auto consent = [&](const std::string& expected) {
    auto outcome = process_testing::run(CHECK_PATH, "", env, {"--json"});
    EXPECT_NE(outcome.out.find("\"consent\":\"" + expected + "\""), std::string::npos) << outcome.out;
  };
  consent("consent needed");
  {
    auto first = start(kwin_testing::Answer::allow);
    exchange(*first, *observer, "M 300 300\n");
    expectSilentEnd(*first);
  }
  consent("restore token held");
  auto second = std::make_unique<Product>(PRODUCT_PATH, *kwin, *observer, env);
  EXPECT_FALSE(kwin_testing::isActive(*kwin, kwin_testing::kDialog));
  auto seen = only(exchange(*second, *observer, "M 300 400\nD 0 300 400\nU 0 300 400\n"), {"motion", "button"});
  const std::vector<std::string> expected = {"motion 300 400", "button 272 1", "button 272 0"};
  EXPECT_EQ(seen, expected) << joined(seen);
  expectSilentEnd(*second);
}

// The lines that come while the dialog waits stay in the pipe, and none is
// lost: the pointer ends where the last of them puts it, as KWin tells (in
// whole pixels).
TEST_F(KdePortal, NoLineIsLostWhileTheDialogWaits) {
  process_testing::Child product(PRODUCT_PATH, kwin_testing::sandboxEnvironment(*kwin));
  std::string stream;
  for (int i = 0; i < 200; ++i) stream += "M " + std::to_string(100 + i) + " " + std::to_string(300 - i) + "\n";
  product.write(stream + "M 417 333\n");
  ASSERT_TRUE(kwin_testing::answer(*kwin, kwin_testing::Answer::allow, 60s)) << "no dialog";
  auto deadline = std::chrono::steady_clock::now() + 10s;
  std::optional<std::string> at;
  while ((at = kwin_testing::evaluate(*kwin, "workspace.cursorPos.x + ',' + workspace.cursorPos.y")) != "417,333" &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(at.value_or("nothing"), "417,333");
  auto outcome = product.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

// Cancel in the dialog is a refusal: the check that asks now says so, keeps
// no token, and the product after it posts nothing through the portal.
TEST_F(KdePortal, CancelIsReportedAsARefusal) {
  std::vector<std::string> env = kwin_testing::sandboxEnvironment(*kwin);
  env.push_back("DISPLAY");
  std::jthread person([&] { kwin_testing::answer(*kwin, kwin_testing::Answer::refuse, 60s); });
  auto outcome = process_testing::run(CHECK_PATH, "", env, {"--ask-now"});
  person.join();
  EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
  EXPECT_NE(outcome.err.find("RemoteDesktop portal: the person refused remote interaction in the desktop's dialog"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(modeOf(tokenFile()), -1);
}

}  // namespace
