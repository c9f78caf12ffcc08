// Keys and chords by name: "return", "ctrl+c", "super+shift+s".
#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends the K lines of one chord: its modifiers pressed in order, the last
// key pressed and released, the modifiers released in reverse. Names are
// the table's short names, in any case, and a few aliases (shift, control,
// option, command). False, with the offending name in `unknown` (empty
// for an empty one, as in "ctrl+"), when a name is not a key; nothing is
// appended then.
bool appendChord(std::string& lines, std::string_view chord, std::string& unknown);

// What is wrong with a chord that appendChord refused for `unknown`: the
// name, and the chord around it where there is more to it.
std::string refusalOf(std::string_view chord, std::string_view unknown);

}  // namespace text
