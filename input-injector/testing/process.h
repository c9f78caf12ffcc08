// Runs an executable under test or under measure, its standard streams on
// pipes, /dev/null or a file, and times it; and makes the descriptors tests
// read from; in forms that Linux and macOS both have (no pipe2, no
// memfd_create).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace process_testing {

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
// sets INJECTOR_TEST_VM, may run it with /dev/uinput writable. Child asks
// it of the program and of each argument, so that a wrapper that would run
// the product (/usr/bin/time, a compositor's command) is refused alike.
void refuseHostUinput(const char* path);

// Throws, naming the first of these programs that is not on PATH (or, given
// as a path, not there) and the script that installs it: what a test runs
// against is needed only when it runs, so a machine without it still builds.
void requireInstalled(const std::vector<std::string>& programs);

// The files that the sanitizers' options in the environment name
// (suppressions=…): a sandbox that runs a sanitized program must show them,
// or the sanitizer's complaint takes the place of the program's own words.
std::vector<std::string> sanitizerFiles();

// How a child ended and what it wrote.
struct Exit {
  int status = -1;  // exit status, or -1 if the child did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
  double seconds = 0;  // from just before the start until it was reaped
  double cpuSeconds = 0;  // its user and system time, as wait4 counts them
  bool timedOut = false;  // it had not ended within finish()'s bound, and was killed
};

// Where one of a child's standard streams is connected: a pipe the Child
// holds (what write, readLine and finish use), /dev/null, the caller's own
// stream, or a file opened for reading, as a host would redirect it.
struct Stream {
  enum class Kind { pipe, null, inherit, file, closed };
  Kind kind = Kind::pipe;
  std::string path;  // for file
};
inline Stream toNull() { return {Stream::Kind::null, {}}; }
inline Stream inherited() { return {Stream::Kind::inherit, {}}; }
inline Stream fromFile(std::string path) { return {Stream::Kind::file, std::move(path)}; }
// No stream at all: the descriptor is closed, as a careless host may leave it.
inline Stream closedStream() { return {Stream::Kind::closed, {}}; }

// How to start a child beyond its path: env and args as Child's, and its
// three standard streams.
struct Launch {
  std::vector<std::string> env;
  std::vector<std::string> args;
  Stream in, out, err;
};

class Child {
 public:
  // Starts path with these arguments, and pipes on its standard streams;
  // a path without a slash is looked up in PATH. Environment entries
  // "NAME=value" are added to the test's own; "NAME" alone removes that
  // variable.
  explicit Child(const std::string& path, const std::vector<std::string>& env = {},
                 const std::vector<std::string>& args = {});
  // The same with the streams of `launch`; throws std::runtime_error when
  // an input file does not open.
  Child(const std::string& path, const Launch& launch);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Just before it was started: what Exit::seconds counts from.
  std::chrono::steady_clock::time_point started() const { return started_; }
  // False when the program stopped reading before it took them all.
  bool write(const std::string& bytes);
  void closeInput();
  // One line of standard output without its line feed, or nothing if none
  // is complete within the timeout.
  std::optional<std::string> readLine(int timeoutMs);
  // Its standard output's pipe, for polling beside other descriptors: it
  // becomes readable when more comes than readLine has already taken in.
  int outputFd() const { return out_; }
  // Closes standard input, reads both outputs (where they are pipes) to
  // their end and waits; with a bound, at most that long before it kills
  // the child (Exit::timedOut).
  Exit finish(int timeoutMs = -1);

 private:
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point started_;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_;
};

// The environment entries of env, then those of more.
std::vector<std::string> plus(std::vector<std::string> env, const std::vector<std::string>& more);

// Whether the child has ended, waiting at most `patience`; it stays
// unreaped for its owner (Child::finish).
bool endsWithin(pid_t pid, std::chrono::milliseconds patience);

// Runs path with these bytes on standard input, to the end.
Exit run(const std::string& path, const std::string& input,
            const std::vector<std::string>& env = {}, const std::vector<std::string>& args = {});

// A Unix socket at `path` that takes connections and never says a word, as
// a frozen server would; closed and removed at the end of its scope.
// Throws when it cannot listen there.
class SilentSocket {
 public:
  explicit SilentSocket(std::string path);
  ~SilentSocket();
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace process_testing
