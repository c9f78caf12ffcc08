// From a line to its command: the command words, how many words each needs,
// and their handlers; and how much of a line read only in part can matter.
// Inline, so that the loop runs a line without a call into dispatch and the
// table folds into its comparisons.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/key.h"
#include "core/pointer.h"
#include "core/state.h"
#include "core/wheel.h"
#include "core/words.h"

namespace injector {

struct Command {
  char word;
  std::size_t minWords;  // the command word included: all the words it reads
  void (*handler)(State&, Words);
};

inline constexpr Command kCommands[] = {
    {'M', 3, moveCommand}, {'D', 4, pressCommand}, {'U', 4, releaseCommand},
    {'W', 2, wheelCommand}, {'K', 3, keyCommand},
};

// Runs f on the command a non-empty word names, if it names one. Inline
// with f, so that the table folds into comparisons and direct calls.
template <class F>
inline void withCommand(std::string_view word, F&& f) {
  char letter = commandLetter(word);
  if (letter == 0) return;
  for (const Command& command : kCommands) {
    if (command.word != letter) continue;
    f(command);
    return;
  }
}

// How many words the command a non-empty word names reads, or 0 where the
// word names none.
inline std::size_t wordsReadBy(std::string_view word) {
  std::size_t read = 0;
  withCommand(word, [&read](const Command& command) { read = command.minWords; });
  return read;
}

// Splits one line and runs the handler of its command, if any, on the state.
inline void handleLine(State& state, std::string_view line) {
  std::string_view storage[kMaxWords];
  std::size_t count = splitWords(line, storage);
  if (count == 0) return;
  withCommand(storage[0], [&](const Command& command) {
    if (count >= command.minWords) command.handler(state, Words(storage, count));
  });
}

// How much of a line read only in part (its line feed not yet read) can
// still matter, however it goes on: the length of the prefix that dispatch
// handles as it would the whole line, or nothing while the bytes so far do
// not tell. Nothing matters past a first word that names no command, nor
// past the separator after the last word a command reads.
inline std::optional<std::size_t> partThatMatters(std::string_view partial) {
  std::string_view settled = settledPart(partial);
  std::string_view storage[kMaxWords];
  std::size_t count = splitWords(settled, storage);
  if (count == 0) return std::nullopt;
  auto endOf = [settled](std::string_view word) {
    return static_cast<std::size_t>(word.data() + word.size() - settled.data());
  };
  // A first word longer than a command word names none, ended or not.
  if (endOf(storage[0]) == settled.size() && storage[0].size() <= kLongestCodePoint)
    return std::nullopt;
  std::size_t read = wordsReadBy(storage[0]);
  if (read == 0) return 0;
  if (count < read) return std::nullopt;
  std::size_t end = endOf(storage[read - 1]);
  if (end == settled.size()) return std::nullopt;
  return end + 1;
}

}  // namespace injector
