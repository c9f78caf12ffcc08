/*
 * Finds an input device by name as its node is created and turns its event stream into frames of
 * words. The constructor starts the inotify watch, open takes new nodes from it until one bears
 * the name, and read then moves raw events into pending_. frame cuts complete frames off the front
 * of pending_ and calls read only when it holds none. Once gone_ is set, nothing more is read, but
 * buffered frames can still be taken.
 */
#include "testing/vm/evdev_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vm_testing {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down, so 0 can mean that a fraction of a millisecond remains. A passed deadline gives 0
// too, since poll would take a negative timeout as waiting forever.
int left(Clock::time_point end) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return ms > 0 ? static_cast<int>(ms) : 0;
}

}  // namespace

std::string describe(const input_event& e) {
  std::string value = " ";
  value += std::to_string(e.value);
  switch (e.type) {
    case EV_SYN:
      return e.code == SYN_DROPPED ? "SYN_DROPPED" : "SYN " + std::to_string(e.code);
    case EV_ABS:
      if (e.code == ABS_X) return "ABS_X" + value;
      if (e.code == ABS_Y) return "ABS_Y" + value;
      return "ABS " + std::to_string(e.code) + value;
    case EV_REL:
      if (e.code == REL_WHEEL) return "REL_WHEEL" + value;
      if (e.code == REL_WHEEL_HI_RES) return "REL_WHEEL_HI_RES" + value;
      return "REL " + std::to_string(e.code) + value;
    case EV_KEY:
      if (e.code == BTN_LEFT) return "BTN_LEFT" + value;
      if (e.code == BTN_RIGHT) return "BTN_RIGHT" + value;
      if (e.code == BTN_MIDDLE) return "BTN_MIDDLE" + value;
      return "KEY " + std::to_string(e.code) + value;
    default:
      return "EV " + std::to_string(e.type) + " " + std::to_string(e.code) + value;
  }
}

EvdevReader::EvdevReader(std::string name) : name_(std::move(name)) {
  // Watching from here on means that a node created before open is called waits in the queue.
  watch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch_ >= 0) inotify_add_watch(watch_, "/dev/input", IN_CREATE);
}

EvdevReader::~EvdevReader() {
  if (fd_ >= 0) close(fd_);
  if (watch_ >= 0) close(watch_);
}

bool EvdevReader::open(int timeoutMs) {
  if (fd_ >= 0) return true;
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  alignas(inotify_event) char buffer[4096];
  while (watch_ >= 0) {
    pollfd p{watch_, POLLIN, 0};
    if (poll(&p, 1, left(end)) <= 0) return false;
    ssize_t got = ::read(watch_, buffer, sizeof buffer);
    for (char* at = buffer; got > 0 && at < buffer + got;) {
      auto* e = reinterpret_cast<inotify_event*>(at);
      // Records vary in length: len counts the name's bytes after the header, padding included.
      at += sizeof(inotify_event) + e->len;
      if (e->len == 0 || std::strncmp(e->name, "event", 5) != 0) continue;
      std::string node = std::string("/dev/input/") + e->name;
      int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      char name[256] = {};
      // The ioctl may fill all but the last byte of the zeroed buffer, so the name stays
      // terminated for the comparison.
      if (fd >= 0 && ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0 && name_ == name) {
        fd_ = fd;
        return true;
      }
      if (fd >= 0) close(fd);
    }
  }
  return false;
}

bool EvdevReader::read(int timeoutMs) {
  if (fd_ < 0 || gone_) return false;
  pollfd p{fd_, POLLIN, 0};
  int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return false;
  input_event events[64];
  ssize_t got = ::read(fd_, events, sizeof events);
  // Here true means that trying again makes sense, not that events came; frame loops until its
  // deadline.
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  if (got <= 0) {
    // ENODEV: the device was destroyed.
    gone_ = true;
    return false;
  }
  pending_.insert(pending_.end(), events, events + got / static_cast<ssize_t>(sizeof(input_event)));
  return true;
}

std::optional<std::string> EvdevReader::frame(int timeoutMs) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // One read can bring several frames or part of one. With ABS_X 5, ABS_Y 6 and SYN_REPORT
    // pending, i stops at 2, the words are "ABS_X 5 ABS_Y 6" and three events are erased.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const input_event& e = pending_[i];
      bool dropped = e.type == EV_SYN && e.code == SYN_DROPPED;
      if (!(e.type == EV_SYN && (e.code == SYN_REPORT || dropped))) continue;
      std::string words;
      for (std::size_t j = 0; j < i; ++j) {
        if (j > 0) words += ' ';
        words += describe(pending_[j]);
      }
      // The events buffered before the drop are discarded with it.
      if (dropped) words = "SYN_DROPPED";
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return words;
    }
    int wait = left(end);
    if (wait == 0 && Clock::now() >= end) return std::nullopt;
    if (!read(wait) && (gone_ || Clock::now() >= end)) return std::nullopt;
  }
}

// After the deadline frame gets 0 and still returns complete frames from pending_, then nothing,
// which ends the loop.
std::vector<std::string> EvdevReader::untilGone(int timeoutMs) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::string> frames;
  while (auto f = frame(left(end))) frames.push_back(*f);
  return frames;
}

}  // namespace vm_testing
