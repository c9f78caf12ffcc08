// input-injector-check on a Mac: one line, on the stream and with the exit
// status that the Accessibility permission of this test's process calls for.
// It posts nothing, so it runs on every Mac.
#include <gtest/gtest.h>

#include "process.h"

namespace {

TEST(MacCheck, OneLineOnTheStreamItsStatusCallsFor) {
  auto outcome = testing_process::run(CHECK_PATH, "");
  ASSERT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
  if (outcome.status == 0) {
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.rfind("macOS HID event tap, main display ", 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find(" points\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find('\n'), outcome.out.size() - 1) << outcome.out;
  } else {
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("System Settings > Privacy & Security > Accessibility"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
}

}  // namespace
