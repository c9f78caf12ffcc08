// The wheel command "W": one pixel-unit turn of the first wheel. It changes
// no state, and its event carries no modifier flags.
#pragma once

#include "core/state.h"
#include "core/words.h"

namespace injector {

// "W delta": a delta that is not a 32-bit integer scrolls by 0.
void wheelCommand(State& state, Words words);

}  // namespace injector
