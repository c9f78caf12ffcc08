#include "check_run.h"

#include <gtest/gtest.h>

#include "process.h"

namespace check_testing {

void expectReport(const std::string& checkPath, const std::vector<std::string>& env,
                  const check::Report& expected, const std::string& what) {
  int status = expected.arrives ? 0 : 1;
  std::string line = check::words(expected) + "\n";
  auto inWords = testing_process::run(checkPath, "", env);
  EXPECT_EQ(inWords.status, status) << what;
  EXPECT_EQ(inWords.out, expected.arrives ? line : "") << what;
  EXPECT_EQ(inWords.err, expected.arrives ? "" : line) << what;
  auto inJson = testing_process::run(checkPath, "", env, {"--json"});
  EXPECT_EQ(inJson.status, status) << what;
  EXPECT_EQ(inJson.out, check::json(expected) + "\n") << what;
  EXPECT_EQ(inJson.err, "") << what;
}

}  // namespace check_testing
