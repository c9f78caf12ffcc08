// Runs an executable under test with pipes on its standard streams.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_process {

struct Outcome {
  int status = -1;  // exit status, or -1 if the child did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

class Child {
 public:
  // Starts path with no arguments. Environment entries "NAME=value" are
  // added to the test's own; "NAME" alone removes that variable.
  explicit Child(const std::string& path, const std::vector<std::string>& env = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  void write(const std::string& bytes);
  void closeInput();
  // One line of standard output without its line feed, or nothing if none
  // is complete within the timeout.
  std::optional<std::string> readLine(int timeoutMs);
  // Closes standard input, reads both outputs to their end and waits.
  Outcome finish();

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_;
};

// Runs path with these bytes on standard input, to the end.
Outcome run(const std::string& path, const std::string& input,
            const std::vector<std::string>& env = {});

}  // namespace testing_process
