#include "testing/mutter/fake_mutter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "testing/mutter/launch.h"

namespace mutter_testing {

FakeMutter::FakeMutter(const std::string& mode) {
  char pattern[] = "/tmp/fake-mutter-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  std::ofstream(dir_ + "/bus.conf") << std::regex_replace(busConfig("session", "bus"), std::regex("\\{dir\\}"), dir_);
  bus_ = std::make_unique<process_testing::Child>(
      "dbus-daemon", std::vector<std::string>{},
      std::vector<std::string>{"--config-file=" + dir_ + "/bus.conf", "--nofork", "--print-address=1"});
  if (!bus_->readLine(10000)) throw std::runtime_error("the fake mutter's bus did not start");
  mutter_ = std::make_unique<process_testing::Child>(
      FAKE_MUTTER_PATH, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + busAddress()},
      std::vector<std::string>{mode});
  if (mutter_->readLine(10000) != "ready") throw std::runtime_error("the fake mutter did not start");
}

FakeMutter::~FakeMutter() {
  mutter_.reset();
  bus_.reset();
  std::error_code error;
  std::filesystem::remove_all(dir_, error);
}

}  // namespace mutter_testing
