// What every Wayland backend's tests expect of a product run against a
// compositor, shared so that each backend's tests say it alike.
#pragma once

#include <gtest/gtest.h>

#include "testing/wayland/observer.h"

namespace wayland_testing {

// F1 pressed and released marks the end of a case: the compositor handles
// one client's requests in order, so what came before it has arrived.
inline constexpr const char* kFence = "K 122 1\nK 122 0\n";

// The product ended on its own, with status 0 and not a byte of output.
inline void expectSilentEnd(Product& product) {
  auto outcome = product.finish();
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

}  // namespace wayland_testing
