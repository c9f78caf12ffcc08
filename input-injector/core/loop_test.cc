// The whole program on a descriptor: every line handled, and what was
// posted delivered before each read and at the end.
#include "core/loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/test_support.h"

namespace injector {
namespace {

using process_testing::bytesFd;

class RunTest : public InjectorTest {};

TEST_F(RunTest, DeliversBeforeEachReadAndAtTheEnd) {
  int fd = bytesFd("M 1 2\nM 3 4");
  EXPECT_EQ(runCommandStream(fd), 0);
  close(fd);
  EXPECT_EQ(traced(), (std::vector<std::string>{
                          "mouseMoved x=1 y=2 button=0 clicks=1 flags=0x0",
                          "mouseMoved x=3 y=4 button=0 clicks=1 flags=0x0",
                      }));
  EXPECT_GE(recorder.flushes, 2);
}

}  // namespace
}  // namespace injector
