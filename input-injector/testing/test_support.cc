/*
 * Feeds text to handleLine a line at a time and renders the events collected in the shared
 * recorder, which SetUp resets together with the clock before startUp makes the state.
 */
#include "testing/test_support.h"

#include "core/dispatch.h"
#include "core/loop.h"
#include "trace/trace.h"

namespace injector {

void InjectorTest::SetUp() {
  sink::recorder.reset();
  taken_ = 0;
  fakeClock = FakeClock{};
  state = startUp();
}

void InjectorTest::TearDown() {
  EXPECT_EQ(recorder.released, recorder.created) << "every created event is released once";
}

void InjectorTest::feed(std::string_view text) {
  // A final line feed adds no empty line: "a\n" handles "a" alone, but "a\n\nb" handles an empty
  // line in between.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    handleLine(state, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::vector<std::string> InjectorTest::traced() const {
  std::vector<std::string> lines;
  for (const CGEvent& event : recorder.posted) {
    std::string line;
    sink::formatTrace(event, line);
    line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> InjectorTest::takeTraced() {
  std::vector<std::string> all = traced();
  // taken_ is an index into the recorder's whole list, so the two must be reset together, as SetUp
  // does.
  std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
  taken_ = all.size();
  return fresh;
}

}  // namespace injector
