// KWin for the Wayland test harness (compositor.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/wayland/compositor.h"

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

// The process id of KWin itself, started by that launch; -1 if unknown.
pid_t pid(const wayland_testing::Compositor& kwin);

}  // namespace kwin_testing
