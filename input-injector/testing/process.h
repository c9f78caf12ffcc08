// Runs an executable under test with pipes on its standard streams, and
// makes the descriptors tests read from, in forms that Linux and macOS both
// have (no pipe2, no memfd_create).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_process {

// A pipe whose ends close on exec; nonBlocking also makes both ends
// non-blocking. Aborts when the system has no descriptors left.
void makePipe(int fds[2], bool nonBlocking = false);

// A descriptor open at the start of an unnamed temporary file that holds
// exactly these bytes.
int bytesFd(std::string_view bytes);

// Peak resident memory in KiB, from the usage wait4 gives: Linux counts
// ru_maxrss in KiB, Darwin in bytes.
long peakKiB(const rusage& usage);

// Ends a forked child that is about to run the product, before it runs,
// where this machine would let it post into a desktop the test did not
// start: with no display the product falls back to a uinput device, which
// every session of the machine reads. Only the test VM's guest, whose init
// sets INJECTOR_TEST_VM, may run it with /dev/uinput writable. Child
// applies it to the path and to each argument, for a tracer that runs it.
void refuseHostUinput(const char* path);

struct Outcome {
  int status = -1;  // exit status, or -1 if the child did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

class Child {
 public:
  // Starts path with these arguments. Environment entries "NAME=value" are
  // added to the test's own; "NAME" alone removes that variable.
  explicit Child(const std::string& path, const std::vector<std::string>& env = {},
                 const std::vector<std::string>& args = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // False when the program stopped reading before it took them all.
  bool write(const std::string& bytes);
  void closeInput();
  // One line of standard output without its line feed, or nothing if none
  // is complete within the timeout.
  std::optional<std::string> readLine(int timeoutMs);
  // Closes standard input, reads both outputs to their end and waits.
  Outcome finish();
  // The same, for a program that may hang: nothing when it has not ended
  // `patienceMs` after its input closed; it is then ended (SIGKILL).
  std::optional<Outcome> finishWithin(int patienceMs);

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_;
};

// The environment entries of env, then those of more.
std::vector<std::string> plus(std::vector<std::string> env, const std::vector<std::string>& more);

// Runs path with these bytes on standard input, to the end.
Outcome run(const std::string& path, const std::string& input,
            const std::vector<std::string>& env = {}, const std::vector<std::string>& args = {});

}  // namespace testing_process
