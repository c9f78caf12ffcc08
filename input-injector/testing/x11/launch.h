// A private X server for tests, and a client that watches what reaches it.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/process.h"

namespace x11_testing {

// How a server starts, beyond its arguments: without -noreset, as xvfb-run
// starts it, so that it resets whenever its last client leaves; and its
// standard error to this file, where one is named.
struct ServerStart {
  bool resets = false;
  std::string errors;
};

// Xvfb on a display it picks itself, started in the constructor and stopped
// by its process id in the destructor. -noreset keeps the pointer where it
// is when the last client leaves.
class XServer {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 1024;

  explicit XServer(const std::vector<std::string>& extraArguments = {}, const ServerStart& start = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }
  // Ends the server at once, as a crash would.
  void kill();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Writes an authority file with one random cookie of `protocol` for any
// display: a server started with -auth on it refuses every client that
// does not have it. XDM-AUTHORIZATION-1's 16 bytes are the value its
// answers start from and a 56-bit DES key, whose leading byte the server
// takes only as 0, as xdm writes it.
void writeCookieFile(const std::string& path, const std::string& protocol = "MIT-MAGIC-COOKIE-1");

// One input event as the server processed it.
struct Seen {
  int type;         // KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify
  unsigned detail;  // X keycode or button; 0 for motion
  unsigned state;   // modifier and button mask before the event
  int x, y;         // pointer position on the root window

  bool operator==(const Seen&) const = default;
};

// Which of the server's device events a recording keeps.
enum class Record { KeysAndButtons, AlsoMotion };

// What a program did while it ran on the server.
struct Recorded {
  std::vector<Seen> events;
  process_testing::Exit outcome;
  // Whether the server saw a client leave after the program had started:
  // then every event the program made is in `events`.
  bool closed = false;
};

// A client of the server that can move and query the pointer, and record
// the device events that other clients make (RECORD extension).
class Observer {
 public:
  explicit Observer(const std::string& display);
  ~Observer();
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  Display* display() const { return control_; }
  void pointer(int& x, int& y) const;
  void warpPointer(int x, int y) const;

  // Runs the product on this server with the stream as its input, to its
  // end, and returns the events that it made. Returns only once the server
  // has handled the product's last request, so the pointer's position then
  // is final. Throws unless the product ended silently with status 0.
  std::vector<Seen> run(const std::string& stream, Record which = Record::KeysAndButtons);

  // Runs the program on this server, with DISPLAY and `env` added to the
  // test's environment, while `drive` writes its input; its input is then
  // closed. Returns once the program has ended and the server has seen its
  // connection close, or after a long wait if it never connected. Events
  // that this observer causes in `drive` (warps) are recorded too.
  Recorded record(const std::string& program, const std::function<void(process_testing::Child&)>& drive,
                  Record which = Record::KeysAndButtons, const std::vector<std::string>& env = {});

 private:
  Display* control_ = nullptr;
  Display* data_ = nullptr;  // receives the recorded events
};

// "KeyPress 38 state=0x0 at 10,10", one a line, for failure messages.
std::string describe(const std::vector<Seen>& events);

}  // namespace x11_testing
