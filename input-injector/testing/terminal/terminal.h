// A real terminal emulator for tests (xterm on X, foot on Wayland) running
// a shell that puts its terminal in raw mode and writes every byte it reads
// to a file: what an application got from the keys, Return as a carriage
// return. And scripts that run a program with arguments, for the process
// runner, which takes none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testing/process.h"

namespace terminal_testing {

// The commands before the shell's. xterm on an X display, in UTF-8, at the
// top-left of the screen, 80x24.
std::vector<std::string> xterm(const std::string& display);
// foot, which the compositor in the environment places and focuses.
std::vector<std::string> foot();

class Terminal {
 public:
  // Starts the terminal (xterm() or foot()), with `env` added to the
  // test's environment and a UTF-8 locale, and waits until its shell runs;
  // throws if it does not within a long wait.
  Terminal(const std::vector<std::string>& command, const std::vector<std::string>& env);
  // Stops it by its process id, and removes its files.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Everything the shell has read so far.
  std::string received() const;
  // Waits until the shell has read exactly `expected`, or has read as many
  // bytes and they differ, or a long wait has passed; returns what it read.
  std::string waitFor(const std::string& expected) const;
  // An executable in the terminal's directory that runs the program with
  // these arguments and the environment it is started with.
  std::string script(const std::vector<std::string>& argv) const;

 private:
  std::string dir_;
  std::unique_ptr<process_testing::Child> child_;
};

}  // namespace terminal_testing
