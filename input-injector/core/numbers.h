// The two argument readers: integers (buttons, keycodes, wheel deltas) and
// reals (positions).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace injector {

// An optional sign and one or more ASCII digits, within the range of Int
// (int32_t or int64_t); anything else has no value.
template <class Int>
std::optional<Int> parseInteger(std::string_view word);

// strtod under the POSIX locale, which must consume the whole word; a word
// that starts with white space has no value.
std::optional<double> parseReal(std::string_view word);

}  // namespace injector
