#include "testing/check_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "testing/process.h"

namespace check_testing {

std::string uinputLack() {
  if (access("/dev/uinput", F_OK) != 0) return "; uinput: no /dev/uinput (the kernel's uinput module: modprobe uinput)";
  if (access("/dev/uinput", W_OK) != 0 && (errno == EACCES || errno == EPERM))
    return "; uinput: this user may not open /dev/uinput: grant one group write access with a udev rule "
           "(KERNEL==\"uinput\", GROUP=\"uinput\", MODE=\"0660\") and add the user to that group";
  return std::string("; uinput: /dev/uinput: ") + std::strerror(errno);
}

void expectReport(const std::string& checkPath, const std::vector<std::string>& env,
                  const check::Report& expected, const std::string& what) {
  int status = expected.arrives ? 0 : 1;
  std::string line = check::words(expected) + "\n";
  auto inWords = process_testing::run(checkPath, "", env);
  EXPECT_EQ(inWords.status, status) << what;
  EXPECT_EQ(inWords.out, expected.arrives ? line : "") << what;
  EXPECT_EQ(inWords.err, expected.arrives ? "" : line) << what;
  auto inJson = process_testing::run(checkPath, "", env, {"--json"});
  EXPECT_EQ(inJson.status, status) << what;
  EXPECT_EQ(inJson.out, check::json(expected) + "\n") << what;
  EXPECT_EQ(inJson.err, "") << what;
}

void expectSilentRun(const std::string& productPath, const std::string& stream,
                     const std::vector<std::string>& env) {
  auto outcome = process_testing::run(productPath, stream, env);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
}

}  // namespace check_testing
