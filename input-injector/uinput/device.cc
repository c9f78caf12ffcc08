#include "uinput/device.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "keycodes/evdev.h"

namespace uinput {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// An open that lasts this long is a reader's: udev's probe closes sooner.
constexpr milliseconds kLastingOpen{30};
// How long readers get to take the last events before the device goes.
constexpr milliseconds kLinger{250};
// Every macOS keycode is below this (keycodes.tsv).
constexpr int kMacKeycodes = 128;

bool control(int fd, unsigned long request, int value) { return ioctl(fd, request, value) == 0; }

// Waits until the node `name` in /dev/input is held open by someone for
// kLastingOpen, or `wait` has passed. `watch` has followed the opens and
// closes in /dev/input since before the node appeared.
void awaitReader(int watch, const std::string& name, milliseconds wait) {
  const Clock::time_point end = Clock::now() + wait;
  int open = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    Clock::time_point now = Clock::now();
    if (now >= end) return;
    milliseconds left = std::chrono::duration_cast<milliseconds>(end - now);
    // While it is open, a quiet spell of kLastingOpen means the opener kept it.
    int timeout = static_cast<int>(open > 0 ? std::min(left, kLastingOpen).count() : left.count());
    pollfd p{watch, POLLIN, 0};
    int ready = poll(&p, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    if (ready == 0) {
      if (open > 0) return;
      continue;
    }
    ssize_t got = read(watch, buffer, sizeof buffer);
    if (got <= 0) return;
    for (char* at = buffer; at < buffer + got;) {
      auto* e = reinterpret_cast<inotify_event*>(at);
      at += sizeof(inotify_event) + e->len;
      if (e->len == 0 || name != e->name) continue;
      if (e->mask & IN_OPEN) ++open;
      if (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) open = std::max(0, open - 1);
    }
  }
}

}  // namespace

backend::Opened<Device> Device::open() {
  using backend::Outcome;
  using Opened = backend::Opened<Device>;
  int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd >= 0) return {std::unique_ptr<Device>(new Device(fd)), {Outcome::connected, ""}};
  int error = errno;
  if (error == ENOENT || error == ENODEV || error == ENXIO)
    return Opened::failed(Outcome::absent, "uinput: no /dev/uinput (the kernel's uinput module: modprobe uinput)");
  if (error == EACCES || error == EPERM)
    return Opened::failed(Outcome::refused,
                          "uinput: this user may not open /dev/uinput: grant one group write access with a udev "
                          "rule (KERNEL==\"uinput\", GROUP=\"uinput\", MODE=\"0660\") and add the user to that "
                          "group");
  return Opened::failed(Outcome::refused, std::string("uinput: /dev/uinput: ") + std::strerror(error));
}

Device::~Device() { close(); }

bool Device::create(int32_t maxX, int32_t maxY, milliseconds wait) {
  if (created_) return true;
  bool ok = control(fd_, UI_SET_EVBIT, EV_SYN) && control(fd_, UI_SET_EVBIT, EV_KEY) &&
            control(fd_, UI_SET_EVBIT, EV_REL) && control(fd_, UI_SET_EVBIT, EV_ABS);
  for (int button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) ok = ok && control(fd_, UI_SET_KEYBIT, button);
  for (int keycode = 0; keycode < kMacKeycodes; ++keycode)
    if (uint16_t code = keys::evdevCode(static_cast<CGKeyCode>(keycode)))
      ok = ok && control(fd_, UI_SET_KEYBIT, code);
  ok = ok && control(fd_, UI_SET_RELBIT, REL_WHEEL) && control(fd_, UI_SET_RELBIT, REL_WHEEL_HI_RES);
  for (auto [axis, max] : {std::pair{ABS_X, maxX}, std::pair{ABS_Y, maxY}}) {
    uinput_abs_setup abs{};
    abs.code = static_cast<uint16_t>(axis);
    abs.absinfo.minimum = 0;
    abs.absinfo.maximum = max;
    // Outside the range, so that the kernel, which drops a value equal to
    // the current one, passes the first move whatever it is.
    abs.absinfo.value = -1;
    ok = ok && control(fd_, UI_SET_ABSBIT, axis) && ioctl(fd_, UI_ABS_SETUP, &abs) == 0;
  }
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  std::strncpy(setup.name, kDeviceName, sizeof setup.name - 1);
  ok = ok && ioctl(fd_, UI_DEV_SETUP, &setup) == 0;
  if (!ok) return false;

  // Set before the node exists, so that no open of it is missed.
  int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch >= 0 && inotify_add_watch(watch, "/dev/input", IN_OPEN | IN_CLOSE) < 0) {
    ::close(watch);
    watch = -1;
  }
  created_ = ioctl(fd_, UI_DEV_CREATE) == 0;
  if (created_) {
    std::string name = std::filesystem::path(node()).filename();
    if (watch >= 0 && !name.empty()) awaitReader(watch, name, wait);
    else std::this_thread::sleep_for(wait);
  }
  if (watch >= 0) ::close(watch);
  return created_;
}

std::string Device::node() const {
  char sysname[64] = {};
  if (ioctl(fd_, UI_GET_SYSNAME(sizeof sysname - 1), sysname) < 0) return {};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::string("/sys/class/input/") + sysname, error))
    if (entry.path().filename().string().starts_with("event")) return "/dev/input/" + entry.path().filename().string();
  return {};
}

bool Device::frame(std::initializer_list<input_event> events) {
  if (!created_ || events.size() > kFrameEvents) return false;
  input_event all[kFrameEvents + 1];
  std::size_t count = 0;
  for (const input_event& e : events) all[count++] = e;
  all[count++] = event(EV_SYN, SYN_REPORT, 0);
  const auto* bytes = reinterpret_cast<const char*>(all);
  std::size_t size = count * sizeof(input_event), sent = 0;
  while (sent < size) {
    ssize_t wrote = write(fd_, bytes + sent, size - sent);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

void Device::close() {
  if (fd_ < 0) return;
  if (created_) {
    // Timed from the end of the input, which follows the last event at
    // once for a streaming host: reading the clock at every write costs
    // more than the write where the clock is slow to read.
    std::this_thread::sleep_for(kLinger);
    ioctl(fd_, UI_DEV_DESTROY);
    created_ = false;
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace uinput
