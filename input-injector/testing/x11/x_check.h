// What input-injector-check reports for an X display, built from what a
// client of the server sees, for tests that expect it.
#pragma once

#include <cstdint>
#include <string>

#include "check/report.h"

namespace x11_testing {

// Events would go to the screen of this size that the display name
// (DISPLAY's value) picks, on Xvfb, whose RandR makes it one monitor.
check::Report checkPosting(const std::string& display, int64_t width = 1280, int64_t height = 1024);

// Nothing would be posted, for this reason, at this display (empty for
// none configured).
check::Report checkFailing(const std::string& display, const std::string& text);

}  // namespace x11_testing
