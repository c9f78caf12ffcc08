// The trace format: one line per posted event, for host developers and for
// end-to-end tests.
#pragma once

#include <string>

#include "standin/cg.h"

namespace sink {

// Appends the event's line, with its line feed, to out.
void formatTrace(const CGEvent& event, std::string& out);

}  // namespace sink
