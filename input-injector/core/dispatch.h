// From a line to its command: the command words, how many words each needs,
// and their handlers. Inline, so that the loop runs a line without a call
// into dispatch and the table folds into its comparisons.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/key.h"
#include "core/pointer.h"
#include "core/state.h"
#include "core/wheel.h"
#include "core/words.h"

namespace injector {

struct Command {
  char word;
  std::size_t minWords;  // the command word included
  void (*handler)(State&, Words);
};

inline constexpr Command kCommands[] = {
    {'M', 3, moveCommand}, {'D', 4, pressCommand}, {'U', 4, releaseCommand},
    {'W', 2, wheelCommand}, {'K', 3, keyCommand},
};

// Splits one line and runs the handler of its command, if any, on the state.
inline void handleLine(State& state, std::string_view line) {
  std::string_view storage[kMaxWords];
  std::size_t count = splitWords(line, storage);
  if (count == 0) return;
  char letter = commandLetter(storage[0]);
  if (letter == 0) return;
  for (const Command& command : kCommands) {
    if (command.word != letter) continue;
    if (count >= command.minWords) command.handler(state, Words(storage, count));
    return;
  }
}

}  // namespace injector
