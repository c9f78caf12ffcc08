/*
 * Runs the observer client and the product as child processes, and lets a test wait on the lines
 * the observer prints. An Observer has to exist, with its window drawn, before a Product is made,
 * because the Product's constructor writes moves to its child and watches for them through that
 * Observer. probeKeyboard does the same for keys on a Product already running. Reading takes a
 * line off the stream, so what one call has read no later call sees.
 */
#include "testing/wayland/observer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace wayland_testing {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> withOutput(const Compositor& compositor, int output) {
  std::vector<std::string> env = compositor.clientEnvironment();
  // Left unset for -1: the observer parses the value with strtoul, which would turn "-1" into a
  // huge index, and it would exit for want of such an output.
  if (output >= 0) env.push_back("OBSERVER_OUTPUT=" + std::to_string(output));
  return env;
}

}  // namespace

Observer::Observer(const Compositor& compositor, int output)
    : child_(OBSERVER_PATH, withOutput(compositor, output)) {
  // On a timeout the list is empty, so the loop is skipped and the throw is reached.
  for (const std::string& line : until("ready ", 30000)) {
    if (std::sscanf(line.c_str(), "ready %d %d", &width_, &height_) == 2) return;
  }
  throw std::runtime_error("the observer drew no window; compositor log: " + compositor.log());
}

std::optional<std::string> Observer::next(int timeoutMs) { return child_.readLine(timeoutMs); }

std::vector<std::string> Observer::until(const std::string& prefix, int timeoutMs) {
  std::vector<std::string> lines;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The deadline is fixed once, so other lines cannot prolong the wait: with 10000 ms, a line
    // after 4000 leaves 6000 for the next read.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return {};
    auto line = child_.readLine(static_cast<int>(left));
    // Lines gathered so far are dropped here, so an empty result always means that the prefix did
    // not come.
    if (!line) return {};
    lines.push_back(*line);
    if (line->starts_with(prefix)) return lines;
  }
}

std::vector<std::string> Observer::drain(int quietMs) {
  std::vector<std::string> lines;
  while (auto line = child_.readLine(quietMs)) lines.push_back(*line);
  return lines;
}

Product::Product(const std::string& path, const Compositor& compositor, Observer& observer,
                 const std::vector<std::string>& extraEnvironment, int probeX, int probeY)
    : env_([&] {
        // env_ is declared before child_, so it is filled by the time the child starts with it.
        std::vector<std::string> env = compositor.clientEnvironment();
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        return env;
      }()),
      child_(path, env_) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  for (int probe = 0; Clock::now() < deadline; ++probe) {
    // Alternates 0 and 1, so each probe changes the position; a move to the same place might bring
    // no motion event.
    int step = probe % 2;
    child_.write("M " + std::to_string(probeX + step) + " " + std::to_string(probeY + step) + "\n");
    while (auto line = observer.next(100)) {
      startUp_.push_back(*line);
      if (line->starts_with("motion ")) {
        // Takes in the motions of probes still on their way, which the test could mistake for its
        // own.
        for (std::string& rest : observer.drain()) startUp_.push_back(std::move(rest));
        return;
      }
    }
  }
  // Where the check, beside the product, would have the events go now.
  std::string check = std::filesystem::path(path).replace_filename("input-injector-check");
  std::string says = std::filesystem::exists(check) ? process_testing::run(check, "", env_, {"--json"}).out : "";
  throw std::runtime_error("no probe move reached the observer: " + joined(startUp_) + "\nthe check says: " + says +
                           "\ncompositor log: " + compositor.log());
}

std::vector<std::string> probeKeyboard(Product& product, Observer& observer) {
  std::vector<std::string> seen;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    // The product's key 122 reaches the observer as 59, and 120 as 60.
    product.write("K 122 1\nK 122 0\n");
    while (auto line = observer.next(100)) {
      seen.push_back(*line);
      if (!line->starts_with("key 59 0")) continue;
      // Probes written while the first was on its way may still come, and
      // a later fence (F1 as well) would take one of them for its own: a
      // key of another kind, after them all, shows they are through.
      product.write("K 120 1\nK 120 0\n");
      std::vector<std::string> stale = observer.until("key 60 0", 30000);
      // Leaves only the inner loop; after a full 30-second wait the outer deadline has passed too,
      // and the throw follows.
      if (stale.empty()) break;
      seen.insert(seen.end(), stale.begin(), stale.end());
      return seen;
    }
  }
  throw std::runtime_error("no probe key reached the observer: " + joined(seen));
}

std::vector<std::string> only(const std::vector<std::string>& lines,
                              const std::vector<std::string>& prefixes) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    for (const std::string& prefix : prefixes)
      if (line.starts_with(prefix)) {
        // Kept once even if several prefixes fit, as "axis" and "axis_stop" both do for "axis_stop
        // 0".
        kept.push_back(line);
        break;
      }
  return kept;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace wayland_testing
