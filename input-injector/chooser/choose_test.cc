// The start-up choice reaches the compositor once: every Wayland backend is
// tried on the one connection, under a compositor whose protocols the first
// backend takes (sway) and under one that offers none of them (cage), in
// the product and in input-injector-check. Counted with strace, as the
// connect calls to the compositor's socket. And on a seat without a
// keyboard no keymap is compiled, seen as the files strace sees opened.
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

// The lines of strace's trace of the program's calls (`calls`, as -e
// takes them) on this input.
std::vector<std::string> traced(const Compositor& compositor, const std::string& program, const std::string& input,
                                const std::string& calls) {
  char pattern[] = "/tmp/traced-XXXXXX";
  int fd = mkstemp(pattern);
  EXPECT_GE(fd, 0);
  close(fd);
  // No X display, no session bus but the compositor's directory's, and no
  // keymap named by the environment.
  Env env = process_testing::plus(compositor.clientEnvironment(),
                                  {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XKB_DEFAULT_RULES", "XKB_DEFAULT_MODEL",
                                   "XKB_DEFAULT_LAYOUT", "XKB_DEFAULT_VARIANT", "XKB_DEFAULT_OPTIONS"});
  auto outcome = process_testing::run("strace", input, env, {"-f", "-qq", "-e", calls, "-o", pattern, "--", program});
  EXPECT_EQ(outcome.signal, 0) << outcome.err;
  std::ifstream trace(pattern);
  std::vector<std::string> lines;
  for (std::string line; std::getline(trace, line);) lines.push_back(line);
  unlink(pattern);
  return lines;
}

// How often the program, run on this input, called connect() on the
// compositor's socket.
int connectsTo(const Compositor& compositor, const std::string& program, const std::string& input) {
  const std::string socket = "sun_path=\"" + compositor.directory() + "/" + compositor.socket() + "\"";
  int connects = 0;
  for (const std::string& line : traced(compositor, program, input, "trace=connect"))
    if (line.find("connect(") != std::string::npos && line.find(socket) != std::string::npos) ++connects;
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

namespace {

// On a seat without a keyboard the default keymap is built in: neither the
// product's start-up nor its first key compiles one, so no file of the xkb
// data is opened (a compiled keymap opens some thirty), and the check finds
// the same.
TEST(StartUp, CompilesNoKeymapOnASeatWithoutAKeyboard) {
  process_testing::requireInstalled({"strace"});
  Compositor sway(wayland_testing::sway());
  struct Case {
    const char* program;
    const char* input;
  };
  const Case cases[] = {{PRODUCT_PATH, "M 1 1\n"}, {PRODUCT_PATH, "M 1 1\nK 0 1\nK 0 0\n"}, {CHECK_PATH, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " on " + c.input);
    std::vector<std::string> opened = traced(sway, c.program, c.input, "trace=open,openat");
    EXPECT_FALSE(opened.empty());
    for (const std::string& line : opened) EXPECT_EQ(line.find("/xkb/"), std::string::npos) << line;
  }
}

}  // namespace
