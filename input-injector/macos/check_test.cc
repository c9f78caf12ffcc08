// input-injector-check on a Mac: one line, on the stream and with the exit
// status that the Accessibility permission of this test's process calls for,
// and the same outcome as one JSON object with --json. It posts nothing, so
// it runs on every Mac.
#include <gtest/gtest.h>

#include "testing/process.h"

namespace {

TEST(MacCheck, OneLineOnTheStreamItsStatusCallsFor) {
  auto outcome = process_testing::run(CHECK_PATH, "");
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
  auto json = process_testing::run(CHECK_PATH, "", {}, {"--json"});
  EXPECT_EQ(json.status, outcome.status);
  EXPECT_EQ(json.err, "");
  std::string line = (outcome.status == 0 ? outcome.out : outcome.err);
  line.pop_back();
  EXPECT_EQ(json.out.rfind(outcome.status == 0 ? "{\"arrives\":true,\"backend\":\"macos\","
                                               : "{\"arrives\":false,\"backend\":null,",
                           0),
            0u)
      << json.out;
  EXPECT_TRUE(json.out.ends_with(",\"text\":\"" + line + "\"}\n")) << json.out;
}

}  // namespace
