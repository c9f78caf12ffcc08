// A private headless KWin for tests, started in the constructor and stopped
// by its process id in the destructor, with a session bus, a home and a
// runtime directory of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kwin_testing {

class KWin {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 1024;

  // KWin offers its fake input to the executables at these paths only: each
  // gets a desktop entry in the private home before KWin starts.
  explicit KWin(const std::vector<std::string>& trusted);
  ~KWin();
  KWin(const KWin&) = delete;
  KWin& operator=(const KWin&) = delete;

  // What a client needs to reach this KWin and no other compositor or X
  // server: WAYLAND_DISPLAY and XDG_RUNTIME_DIR set, DISPLAY removed.
  std::vector<std::string> clientEnvironment() const;
  const std::string& socket() const { return socket_; }
  const std::string& runtimeDir() const { return runtime_; }
  // KWin's own messages so far, for failure messages.
  std::string log() const;
  // Ends KWin at once, as a crash would; the bus stays.
  void kill();

 private:
  // Stops what is running, KWin first, and removes the directory.
  void shutdown();

  std::string dir_;
  std::string runtime_;
  std::string socket_;
  pid_t bus_ = -1;
  pid_t kwin_ = -1;
};

}  // namespace kwin_testing
