// Runs input-injector-check as a host would, in words and with --json, and
// expects one report of both.
#pragma once

#include <string>
#include <vector>

#include "check/report.h"

namespace check_testing {

// Runs the check with these environment entries (process.h) twice: in
// words, the report's line alone on standard output with status 0 where it
// arrives, on standard error with status 1 where not; with --json, its
// object alone on standard output, with the same status. `what` names the
// case in failures.
// What the check adds, after "; ", where a compositor answered that offers
// none of the protocols and uinput would have been next: why this machine's
// /dev/uinput cannot serve (no such node, or no write access). Tests that
// expect it never run where /dev/uinput is writable (process.h).
std::string uinputLack();

// The product run on this stream with these environment entries, beside a
// check's report: it ends with status 0 and writes nothing.
void expectSilentRun(const std::string& productPath, const std::string& stream,
                     const std::vector<std::string>& env);

void expectReport(const std::string& checkPath, const std::vector<std::string>& env,
                  const check::Report& expected, const std::string& what = "");

}  // namespace check_testing
