// Runs input-injector-check as a host would, in words and with --json, and
// expects one report of both.
#pragma once

#include <string>
#include <vector>

#include "report.h"

namespace check_testing {

// Runs the check with these environment entries (process.h) twice: in
// words, the report's line alone on standard output with status 0 where it
// arrives, on standard error with status 1 where not; with --json, its
// object alone on standard output, with the same status. `what` names the
// case in failures.
void expectReport(const std::string& checkPath, const std::vector<std::string>& env,
                  const check::Report& expected, const std::string& what = "");

}  // namespace check_testing
