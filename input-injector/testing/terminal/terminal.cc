/*
 * Runs a terminal emulator whose shell copies whatever is typed into a file, so that a test can
 * compare the bytes that arrive. The constructor makes a temporary directory, starts the terminal
 * through a script written there, and returns once the shell has created a marker file. received
 * and waitFor then read the growing file, and the destructor ends the terminal before it removes
 * the directory.
 */
#include "testing/terminal/terminal.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace terminal_testing {

namespace {

using Clock = std::chrono::steady_clock;
// Generous: a loaded CI machine may take seconds to start a terminal.
constexpr auto kPatience = std::chrono::seconds(30);

// Inside single quotes the shell takes everything literally except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<std::string> xterm(const std::string& display) {
  return {"xterm", "-display", display, "-u8", "-geometry", "80x24+0+0", "-e"};
}

std::vector<std::string> foot() { return {"foot"}; }

Terminal::Terminal(const std::vector<std::string>& command, const std::vector<std::string>& env) {
  char pattern[] = "/tmp/input-injector-terminal-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  // Raw mode: every byte as it comes, no echo, no line editing, no signals
  // from ^C.
  std::string shell = "stty raw -echo && : > " + quoted(dir_ + "/ready") + " && exec cat > " + quoted(dir_ + "/read");
  std::vector<std::string> argv = command;
  argv.insert(argv.end(), {"sh", "-c", shell});
  std::vector<std::string> environment = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "HOME=" + dir_};
  // The caller's entries come last, so they override these defaults.
  environment.insert(environment.end(), env.begin(), env.end());
  child_ = std::make_unique<process_testing::Child>(script(argv), environment);
  auto deadline = Clock::now() + kPatience;
  // The marker is made only after stty has succeeded, so input sent once the constructor returns
  // meets raw mode.
  while (!std::filesystem::exists(dir_ + "/ready")) {
    if (Clock::now() > deadline) throw std::runtime_error(command.front() + " did not start its shell");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Terminal::~Terminal() {
  if (child_ && child_->pid() > 0) kill(child_->pid(), SIGTERM);
  child_.reset();
  std::error_code error;
  std::filesystem::remove_all(dir_, error);
}

std::string Terminal::received() const { return readAll(dir_ + "/read"); }

std::string Terminal::waitFor(const std::string& expected) const {
  auto deadline = Clock::now() + kPatience;
  for (;;) {
    std::string got = received();
    // Length decides, not content: wrong bytes come back without waiting out the patience.
    if (got.size() >= expected.size() || Clock::now() > deadline) {
      // A moment more, for bytes beyond the expected ones.
      std::this_thread::sleep_for(std::chrono::milliseconds(got == expected ? 50 : 0));
      return received();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Terminal::script(const std::vector<std::string>& argv) const {
  // Shared by all terminals, so each script gets a number of its own.
  static int count = 0;
  std::string path = dir_ + "/run-" + std::to_string(++count);
  std::string text = "#!/bin/sh\nexec";
  for (const std::string& word : argv) (text += " ") += quoted(word);
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is run.
  std::ofstream(path) << text << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

}  // namespace terminal_testing
