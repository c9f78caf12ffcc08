// The seat's keymap as a careless compositor sends it: a file far shorter
// than the size it states. Neither the product nor input-injector-text may
// fault on it: each goes on as for a seat that tells no keymap, and the
// product delivers the key and what comes after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/wayland/fake_compositor.h"

namespace {

using process_testing::plus;

const std::vector<std::string> kNothing = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY",
                                           "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY=/nonexistent"};

TEST(SeatKeymap, AKeymapShorterThanItsSizeLosesNothing) {
  wayland_testing::FakeCompositor compositor("short-keymap");
  process_testing::Child product(PRODUCT_PATH, plus(kNothing, compositor.clientEnvironment()));
  product.write("K 30 1\nK 30 0\nD 0 1 1\nU 0 1 1\n");
  // ']', evdev 27, in the default keymap.
  EXPECT_EQ(compositor.nextRequest(10000), "key 27 1");
  EXPECT_EQ(compositor.nextRequest(10000), "key 27 0");
  EXPECT_EQ(compositor.nextRequest(10000), "button 272 1");
  EXPECT_EQ(compositor.nextRequest(10000), "button 272 0");
  auto outcome = product.finish(30000);
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

TEST(SeatKeymap, TheCompanionDoesNotFaultOnAShortKeymap) {
  wayland_testing::FakeCompositor compositor("short-keymap");
  auto outcome = process_testing::run(TEXT_PATH, "", plus(kNothing, compositor.clientEnvironment()), {"a"});
  EXPECT_EQ(outcome.signal, 0);
  // It types in the default layout, as for a seat without a keymap.
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "K 0 1\nK 0 0\n");
}

}  // namespace
