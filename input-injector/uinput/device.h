// Our virtual input device on the kernel's uinput: one absolute pointer with
// three buttons and a wheel, and a keyboard with every key of the keycode
// table, so that whatever reads the kernel's devices (a compositor's
// libinput, the console) takes its events as hardware's.
#pragma once

#include <linux/input.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <initializer_list>
#include <string>

#include "backend/outcome.h"

namespace uinput {

// The device's name, as readers see it (EVIOCGNAME, libinput's list).
inline constexpr const char* kDeviceName = "input-injector";

class Device {
 public:
  // Opens /dev/uinput for writing; nothing is created yet. Absent when the
  // machine has no /dev/uinput; refused, with what to do, when this user
  // may not write it or it fails otherwise.
  static backend::Opened<Device> open();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Makes the device with ABS_X and ABS_Y from 0 to these maxima, and
  // waits until a reader has it open: up to `wait` for an open that lasts,
  // since a reader gets only the events written after it opened. False when
  // the kernel refused it.
  bool create(int32_t maxX, int32_t maxY, std::chrono::milliseconds wait);
  bool created() const { return created_; }

  // Writes these events (at most kFrameEvents) and a SYN_REPORT in one
  // write; false once that fails.
  static constexpr std::size_t kFrameEvents = 4;
  bool frame(std::initializer_list<input_event> events);

  // Keeps the device a quarter of a second more, so that readers take the
  // last events (they lose what is unread when it goes), then destroys it.
  void close();

 private:
  explicit Device(int fd) : fd_(fd) {}
  // The node (/dev/input/eventN) the kernel made for the device.
  std::string node() const;

  int fd_ = -1;
  bool created_ = false;
};

// One event of a frame.
inline input_event event(uint16_t type, uint16_t code, int32_t value) {
  input_event e{};
  e.type = type;
  e.code = code;
  e.value = value;
  return e;
}

}  // namespace uinput
