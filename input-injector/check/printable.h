// Text from elsewhere (a server's reason, a name the user typed) made safe to
// print on a terminal, for every message the programs write in words.
#pragma once

#include <string>
#include <string_view>

namespace check {

// The text with control characters escaped: C0 and DEL as \xHH, C1 (U+0080
// to U+009F) as \u00HH, and each byte that is not UTF-8 as \xHH, so that it
// can neither end the line nor drive the terminal. A backslash stays as it
// is; everything else passes unchanged.
std::string printable(std::string_view text);

}  // namespace check
