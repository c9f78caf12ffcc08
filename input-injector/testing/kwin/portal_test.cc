// The KDE portal rig itself, with a portal client of its own: the first
// session shows KDE's dialog, which the rig answers through KWin's fake
// input; ConnectToEIS hands out a socket whose devices move the pointer;
// the restore token that came back starts the next session with no dialog;
// and Cancel refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "ei/sender.h"
#include "testing/kwin/launch.h"
#include "testing/kwin/portal.h"
#include "testing/wayland/launch.h"
#include "testing/wayland/observer.h"

namespace {

using namespace wayland_testing;
using namespace std::chrono_literals;

// The portal's tokens are UUIDs.
bool isUuid(const std::string& token) {
  static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  return std::regex_match(token, uuid);
}

// What the portal's two halves wrote, for failures.
std::string portalLog(const Compositor& kwin) {
  std::string text;
  for (const char* name : {"portal-kde.log", "portal.log"}) {
    std::ifstream in(kwin.directory() + "/" + name);
    text += std::string("\n") + name + ":\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }
  return text;
}

TEST(KdePortal, TheDialogIsApprovedOnceAndTheTokenRestoresWithoutIt) {
  if (!kwin_testing::portalInstalled())
    GTEST_FAIL() << "KDE's portal with ConnectToEIS is missing: tools/install-kwin installs it on Debian 13";
  Compositor kwin{kwin_testing::kwinWithPortal(PRODUCT_PATH)};
  kwin_testing::awaitPortal(kwin);
  Observer observer{kwin};

  kwin_testing::PortalClient first(kwin);
  kwin_testing::Grant granted = first.start("", kwin_testing::Answer::allow, 60s);
  ASSERT_EQ(granted.response, 0) << granted.error << "\n" << kwin.log() << portalLog(kwin);
  EXPECT_EQ(granted.devices, 3u);
  EXPECT_TRUE(isUuid(granted.restoreToken)) << granted.restoreToken;
  ASSERT_GE(granted.eis, 0) << granted.error;
  {
    // The socket's devices: KWin's absolute pointer over the one output.
    auto opened = eis::Sender::open(granted.eis, {}, backend::Deadline::startUp().share(), true);
    ASSERT_TRUE(opened.made) << opened.outcome.line;
    ASSERT_EQ(opened.made->regions().size(), 1u);
    EXPECT_EQ(opened.made->regions()[0].box, (geometry::Box{0, 0, kwin_testing::kWidth, kwin_testing::kHeight}));
    std::vector<std::string> seen;
    for (int attempt = 0; attempt < 30 && seen.empty(); ++attempt) {
      opened.made->motion(100.5 + attempt % 2, 200);
      opened.made->end();
      seen = observer.until("motion ", 1000);
    }
    EXPECT_FALSE(seen.empty()) << "no motion reached the observer";
  }

  // No dialog this time: Start answers with nobody to approve it.
  kwin_testing::PortalClient second(kwin);
  kwin_testing::Grant restored = second.start(granted.restoreToken, kwin_testing::Answer::none, 10s);
  ASSERT_EQ(restored.response, 0) << restored.error;
  EXPECT_EQ(restored.devices, 3u);
  EXPECT_TRUE(isUuid(restored.restoreToken)) << restored.restoreToken;
  EXPECT_GE(restored.eis, 0) << restored.error;
  if (restored.eis >= 0) close(restored.eis);
}

// Cancel is a refusal, and keeps no token.
TEST(KdePortal, TheDialogsCancelRefuses) {
  if (!kwin_testing::portalInstalled())
    GTEST_FAIL() << "KDE's portal with ConnectToEIS is missing: tools/install-kwin installs it on Debian 13";
  Compositor kwin{kwin_testing::kwinWithPortal(PRODUCT_PATH)};
  kwin_testing::awaitPortal(kwin);
  kwin_testing::PortalClient client(kwin);
  kwin_testing::Grant refused = client.start("", kwin_testing::Answer::refuse, 60s);
  EXPECT_EQ(refused.response, 1) << refused.error << portalLog(kwin);
  EXPECT_EQ(refused.devices, 0u);
  EXPECT_EQ(refused.restoreToken, "");
  EXPECT_EQ(refused.eis, -1);
}

}  // namespace
