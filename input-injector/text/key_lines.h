// The K lines that input-injector reads.
#pragma once

#include <string>

#include "text/layout.h"

namespace text {

// Appends the lines of one stroke, which leave no key held.
void appendStroke(std::string& lines, const Stroke& stroke);

}  // namespace text
