// The layout without a compositor, from a DRM tree of the test's own.
#include "uinput/screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Connector {
  std::string name, status, modes;
};

TEST(KernelLayout, TheFirstConnectedDisplaysPreferredModeOrTheDefault) {
  struct Case {
    const char* name;
    std::vector<Connector> connectors;
    geometry::Box box;
    std::string source;
  };
  const Case cases[] = {
      {"no DRM at all", {}, {0, 0, 1920, 1080}, "the default"},
      {"nothing connected", {{"card0-HDMI-A-1", "disconnected", ""}}, {0, 0, 1920, 1080}, "the default"},
      {"the first connected, by name",
       {{"card0-DP-2", "connected", "1280x1024\n"},
        {"card0-DP-1", "connected", "2560x1440\n1920x1080\n"},
        {"card0-HDMI-A-1", "disconnected", ""}},
       {0, 0, 2560, 1440},
       "DRM card0-DP-1"},
      {"connected without modes", {{"card0-DP-1", "connected", ""}, {"card0-DP-2", "connected", "800x600\n"}},
       {0, 0, 800, 600}, "DRM card0-DP-2"},
  };
  for (const Case& c : cases) {
    char pattern[] = "/tmp/drm-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path root = pattern;
    // The card itself has no status, and is passed over.
    fs::create_directory(root / "card0");
    for (const Connector& connector : c.connectors) {
      fs::create_directory(root / connector.name);
      std::ofstream(root / connector.name / "status") << connector.status << "\n";
      std::ofstream(root / connector.name / "modes") << connector.modes;
    }
    uinput::Screen layout = uinput::kernelScreen(root);
    EXPECT_EQ(layout.box, c.box) << c.name;
    EXPECT_EQ(layout.source, c.source) << c.name;
    fs::remove_all(root);
  }
}

}  // namespace
