#include "uinput/screen.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace uinput {

namespace {

// What the layout is without a compositor or a display, documented.
constexpr int64_t kDefaultWidth = 1920, kDefaultHeight = 1080;

std::string firstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

Screen compositorScreen(wayland::Connection& connection, const backend::Deadline& bound) {
  wayland::OutputLayout outputs(connection);
  // The outputs' figures arrive after one round trip, their logical ones
  // after the next.
  connection.roundtrip(bound);
  connection.roundtrip(bound);
  geometry::Box box = outputs.box();
  std::string where = "wayland compositor " + connection.socketPath();
  if (box.empty()) {
    Screen layout = kernelScreen();
    layout.source += " (" + where + " has no outputs)";
    return layout;
  }
  return Screen{box, where, connection.socketPath(), outputs.figures()};
}

Screen kernelScreen(const std::string& drm) {
  std::vector<std::filesystem::path> connectors;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(drm, error))
    if (std::filesystem::exists(entry.path() / "status", error)) connectors.push_back(entry.path());
  std::sort(connectors.begin(), connectors.end());
  for (const auto& connector : connectors) {
    if (firstLine(connector / "status") != "connected") continue;
    // The first mode listed is the preferred one: "1920x1080".
    std::string mode = firstLine(connector / "modes");
    int64_t width = 0, height = 0;
    std::size_t split = mode.find('x');
    if (split == std::string::npos) continue;
    try {
      width = std::stoll(mode.substr(0, split));
      height = std::stoll(mode.substr(split + 1));
    } catch (...) {
      continue;
    }
    if (width > 0 && height > 0) {
      std::string name = connector.filename().string();
      return Screen{{0, 0, width, height}, "DRM " + name, "", {{name, {0, 0, width, height}, 1}}};
    }
  }
  return Screen{{0, 0, kDefaultWidth, kDefaultHeight}, "the default", "", {}};
}

}  // namespace uinput
