// The start-up choice reaches the compositor once: every Wayland backend is
// tried on the one connection, under a compositor whose protocols the first
// backend takes (sway) and under one that offers none of them (cage), in
// the product and in input-injector-check. Counted with strace, as the
// connect calls to the compositor's socket.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/wayland/launch.h"

namespace {

using wayland_testing::Compositor;
using Env = std::vector<std::string>;

// How often the program, run on this input, called connect() on the
// compositor's socket.
int connectsTo(const Compositor& compositor, const std::string& program, const std::string& input) {
  char pattern[] = "/tmp/connects-XXXXXX";
  int fd = mkstemp(pattern);
  EXPECT_GE(fd, 0);
  close(fd);
  // No X display, and no session bus but the compositor's directory's.
  Env env = process_testing::plus(compositor.clientEnvironment(), {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS"});
  auto outcome = process_testing::run("strace", input, env,
                                      {"-f", "-qq", "-e", "trace=connect", "-o", pattern, "--", program});
  EXPECT_EQ(outcome.signal, 0) << outcome.err;
  std::ifstream trace(pattern);
  const std::string socket = "sun_path=\"" + compositor.directory() + "/" + compositor.socket() + "\"";
  int connects = 0;
  for (std::string line; std::getline(trace, line);)
    if (line.find("connect(") != std::string::npos && line.find(socket) != std::string::npos) ++connects;
  unlink(pattern);
  return connects;
}

TEST(StartUp, ConnectsToTheCompositorOnce) {
  process_testing::requireInstalled({"strace"});
  struct Case {
    const char* name;
    wayland_testing::Launch launch;
  };
  const Case cases[] = {{"sway", wayland_testing::sway()}, {"cage", wayland_testing::cage()}};
  for (const Case& c : cases) {
    Compositor compositor(c.launch);
    EXPECT_EQ(connectsTo(compositor, PRODUCT_PATH, "M 1 1\n"), 1) << c.name << ": the product";
    EXPECT_EQ(connectsTo(compositor, CHECK_PATH, ""), 1) << c.name << ": the check";
  }
}

}  // namespace
