// KWin for the Wayland test harness (testing/wayland/launch.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/wayland/launch.h"

namespace kwin_testing {

// The size of each of KWin's outputs, in logical pixels. KWin puts them side
// by side, from the origin.
inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 1024;

// KWin on its virtual backend, headless, with a session bus of its own. It
// offers its fake input only to the executables at these paths: each gets a
// desktop entry in KWin's home before it starts. Every output has the same
// size and scale.
wayland_testing::Launch kwin(const std::vector<std::string>& trusted, int outputs = 1, int width = kWidth,
                             int height = kHeight, double scale = 1);

// KWin's version, from kwin_wayland --version ("kwin 6.3.6").
wayland_testing::Version version();
// KWin 5 rounds the fake input's positions to whole logical pixels; KWin 6
// keeps the 1/256 pixel.
bool roundsPositions();
// The scale to start the outputs with for `wanted`: KWin 5 takes the one
// given at start-up; KWin 6 takes each output's from its output
// configuration, which starts new ones at 1, and sizes a virtual output as
// width times scale in logical pixels. So on KWin 6 the outputs start at
// scale 1 with the same logical size.
double startScale(double wanted);

// The process id of KWin itself, started by that launch; -1 if unknown.
pid_t pid(const wayland_testing::Compositor& kwin);

}  // namespace kwin_testing
