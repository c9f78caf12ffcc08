// A private X server for tests, and a client that watches what reaches it.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace xtest_testing {

// Xvfb on a display it picks itself, started in the constructor and stopped
// by its process id in the destructor. -noreset keeps the pointer where it
// is when the last client leaves.
class XServer {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 1024;

  explicit XServer(const std::vector<std::string>& extraArguments = {});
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

// One input event as the server processed it.
struct Seen {
  int type;         // KeyPress, KeyRelease, ButtonPress, ButtonRelease
  unsigned detail;  // X keycode or button
  unsigned state;   // modifier and button mask before the event
  int x, y;         // pointer position on the root window

  bool operator==(const Seen&) const = default;
};

// A client of the server that can move and query the pointer, and record
// the key and button events that other clients make (RECORD extension).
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
  // end, and returns the key and button events that it made. Returns only
  // once the server has handled the product's last request, so the
  // pointer's position then is final.
  std::vector<Seen> run(const std::string& stream);

 private:
  Display* control_ = nullptr;
  Display* data_ = nullptr;  // receives the recorded events
};

// "KeyPress 38 state=0x0 at 10,10", for failure messages.
std::string describe(const std::vector<Seen>& events);

}  // namespace xtest_testing
