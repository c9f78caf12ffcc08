/*
 * Starts a subject's process with the environment of its display use and measures it. Runs that
 * only need a time wait for the child's end; runCounting instead watches the child and a
 * listener's descriptor together, so that motions arriving after the exit still count. Whether a
 * counted delivery is complete is left to the caller, which knows the final position it expects.
 */
#include "subjects.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "report.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// An entry with "=" sets the variable for the child; a bare name takes it away, which is how the
// none case leaves no display at all.
std::vector<std::string> environment(const Settings& settings, DisplayUse display) {
  switch (display) {
    case DisplayUse::inherit:
      return {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    case DisplayUse::resetting:
      return {"DISPLAY=" + settings.resettingDisplay, "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    case DisplayUse::none:
      return {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    case DisplayUse::wayland:
      return {"DISPLAY", "WAYLAND_DISPLAY=" + settings.waylandSocket, "XDG_RUNTIME_DIR=" + settings.waylandDir};
  }
  return {};
}

}  // namespace

// argv must not be empty: its first word is left out of the arguments here, and the callers hand
// it to Child as the program.
process_testing::Launch launchOf(const Settings& settings, const std::vector<std::string>& argv,
                                 DisplayUse display, process_testing::Stream in,
                                 process_testing::Stream out) {
  return {environment(settings, display),
          {argv.begin() + 1, argv.end()},
          std::move(in),
          std::move(out),
          process_testing::inherited()};
}

Timing timeOnFile(const Settings& settings, const std::vector<std::string>& argv, const std::string& input,
                  DisplayUse display) {
  process_testing::Child child(
      argv[0], launchOf(settings, argv, display, process_testing::fromFile(input), process_testing::toNull()));
  process_testing::Exit outcome = child.finish();
  // The time of a run that failed would stand in the table as a figure, so the whole driver ends
  // instead.
  if (outcome.status != 0) die(argv[0] + " exited with status " + std::to_string(outcome.status));
  return {outcome.seconds, outcome.cpuSeconds};
}

double runOnFile(const Settings& settings, const std::vector<std::string>& argv, const std::string& input,
                 DisplayUse display) {
  return timeOnFile(settings, argv, input, display).seconds;
}

// Alternates between draining the listener and sleeping in poll until the child has ended and the
// motions are in, or news has stopped. A nonzero exit does not die here; it goes into the
// delivery's status.
Delivery runCounting(const Settings& settings, const std::vector<std::string>& argv, const std::string& input,
                     long expected, DisplayUse display, int listenFd, const Drain& drain) {
  Delivery delivery;
  process_testing::Child child(
      argv[0], launchOf(settings, argv, display, process_testing::fromFile(input), process_testing::toNull()));
  auto start = child.started();
  // The child's end, pollable beside the listener.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child.pid(), 0));
  if (pidfd < 0) die("pidfd_open failed");
  bool exited = false;
  auto lastNews = Clock::now();
  auto finishedAt = start;
  auto secondsSince = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  while (true) {
    // Drained before the poll as well as after it: a listener may already hold events it has read
    // off its descriptor, and poll would not report those.
    if (drain(delivery)) lastNews = Clock::now();
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
    // Once the child is reaped its pidfd would stay readable and make every poll return at once,
    // so only the listener is watched from then on. The 100 ms limit lets the checks below run
    // even when nothing arrives.
    poll(fds, exited ? 1 : 2, 100);
    if (!exited && (fds[1].revents & POLLIN)) {
      delivery.status = child.finish().status;
      exited = true;
      finishedAt = Clock::now();
      // The two quiet seconds count from the exit at the earliest, even if the last motion came
      // long before it.
      lastNews = std::max(lastNews, finishedAt);
    }
    if (drain(delivery)) lastNews = Clock::now();
    if (exited && delivery.motions >= expected) break;
    if (exited && secondsSince(lastNews) > 2) break;
  }
  close(pidfd);
  // The time ends at the later of exit and last motion, so the quiet wait is not charged: with an
  // exit at 1.0 s and a last motion at 1.3 s the result is 1.3 s, though the loop went on until
  // about 3.3 s.
  delivery.seconds = std::chrono::duration<double>(std::max(lastNews, finishedAt) - start).count();
  return delivery;
}

std::string failureText(const Delivery& d, long moves) {
  return "FAILED: " + std::to_string(d.motions) + " of " + std::to_string(moves) + " motions, last at (" +
         std::to_string(d.lastX) + "," + std::to_string(d.lastY) + "), status " + std::to_string(d.status);
}

}  // namespace bench
