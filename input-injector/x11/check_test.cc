// input-injector-check against private X servers: one line on standard
// output and status 0 where the product would post, one line on standard
// error that says why and status 1 where it would not; never an event.
// GoogleTest first: Xlib's macros (None, Bool, True) would break it.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"
#include "x_server.h"

namespace {

using xtest_testing::describe;
using xtest_testing::Observer;
using xtest_testing::XServer;

// No compositor either, whatever the machine running the tests has.
std::vector<std::string> withoutWayland(const std::string& runtimeDir) {
  return {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR=" + runtimeDir, "XAUTHORITY=/nonexistent"};
}

class CheckOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    runtimeDir = ::testing::TempDir() + "check_runtime_" + std::to_string(getpid());
    mkdir(runtimeDir.c_str(), 0700);
  }
  void TearDown() override { rmdir(runtimeDir.c_str()); }

  testing_process::Outcome check(const std::vector<std::string>& display) {
    std::vector<std::string> env = withoutWayland(runtimeDir);
    env.insert(env.end(), display.begin(), display.end());
    return testing_process::run(CHECK_PATH, "", env);
  }

  std::string runtimeDir;
};

// An authority file with one random MIT-MAGIC-COOKIE-1 for any display.
void writeCookieFile(const std::string& path) {
  auto field = [](std::string bytes) {
    return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xff)} + bytes;
  };
  std::string cookie(16, '\0');
  std::ifstream("/dev/urandom", std::ios::binary).read(cookie.data(), 16);
  std::ofstream(path, std::ios::binary) << "\xff\xff" + field("") + field("") + field("MIT-MAGIC-COOKIE-1") +
                                               field(cookie);
}

TEST_F(CheckOnX, SaysWhereEventsWouldGoAndPostsNothing) {
  XServer server;
  Observer observer(server.name());
  observer.warpPointer(100, 200);
  auto recorded = observer.record(
      CHECK_PATH, [](testing_process::Child&) {}, xtest_testing::Record::AlsoMotion,
      withoutWayland(runtimeDir));
  int eventBase, errorBase, major, minor;
  ASSERT_TRUE(XTestQueryExtension(observer.display(), &eventBase, &errorBase, &major, &minor));
  EXPECT_EQ(recorded.outcome.status, 0);
  EXPECT_EQ(recorded.outcome.out, "x11 display " + server.name() + ", XTEST " + std::to_string(major) +
                                      "." + std::to_string(minor) + ", screen " +
                                      std::to_string(XServer::kWidth) + "x" +
                                      std::to_string(XServer::kHeight) + "\n");
  EXPECT_EQ(recorded.outcome.err, "");
  EXPECT_TRUE(recorded.closed);
  EXPECT_TRUE(recorded.events.empty()) << describe(recorded.events);
  int x = -1, y = -1;
  observer.pointer(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
}

// Each way of not posting gets its own reason, on one line of standard
// error, and status 1.
TEST_F(CheckOnX, SaysWhyEventsWouldGoNowhere) {
  struct Case {
    const char* what;
    std::vector<std::string> display;  // DISPLAY, or nothing to unset it
    std::string says;
  };
  std::string cookies = ::testing::TempDir() + "check_cookie_" + std::to_string(getpid());
  writeCookieFile(cookies);
  // A server that wants a cookie the check does not have, and one without
  // the extension that posts.
  XServer refusing({"-auth", cookies});
  XServer withoutXTest({"-extension", "XTEST"});
  const Case cases[] = {
      {"nothing configured", {"DISPLAY"}, "no display or compositor configured: set WAYLAND_DISPLAY or DISPLAY"},
      // Display 65000 is unused.
      {"no such display", {"DISPLAY=:65000"}, "no X server answers at display :65000: check that DISPLAY names"},
      {"not a display name", {"DISPLAY=nonsense"}, "no X server answers at display nonsense:"},
      {"refused",
       {"DISPLAY=" + refusing.name()},
       "X display " + refusing.name() +
           " refused the connection (Authorization required, but no authorization protocol specified): "
           "XAUTHORITY"},
      {"no XTEST",
       {"DISPLAY=" + withoutXTest.name()},
       "X display " + withoutXTest.name() + " has no XTEST extension"},
  };
  for (const Case& c : cases) {
    auto outcome = check(c.display);
    EXPECT_EQ(outcome.status, 1) << c.what;
    EXPECT_EQ(outcome.out, "") << c.what;
    EXPECT_EQ(outcome.err.rfind(c.says, 0), 0u) << c.what << ": " << outcome.err;
    ASSERT_FALSE(outcome.err.empty()) << c.what;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << c.what << ": " << outcome.err;
  }
  std::remove(cookies.c_str());
}

}  // namespace
