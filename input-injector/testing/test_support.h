// A fixture that runs command lines through the recorder sink with the
// clock under the test's control, on a state of its own made at start-up,
// and shows the posted events as trace lines so that expected and actual
// events compare one by one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "testing/clock_fake.h"
#include "testing/recorder.h"

namespace injector {

class InjectorTest : public ::testing::Test {
 protected:
  // A fresh recorder, clock and state: a table test calls it again for
  // each case.
  void SetUp() override;
  void TearDown() override;

  // Handles each line of text (split at line feeds) as the loop would.
  void feed(std::string_view text);
  // Sets the clock that the next readings return.
  void at(double seconds) { fakeClock.now = seconds; }

  // The events posted so far, in the trace format, without line feeds.
  std::vector<std::string> traced() const;
  // The posted events since the last call.
  std::vector<std::string> takeTraced();

  sink::Recorder& recorder = sink::recorder;
  // What the program keeps between lines, as startUp() made it.
  State state;

 private:
  std::size_t taken_ = 0;
};

}  // namespace injector
