// What the command line of bench_driver sets: the subjects' paths, the
// servers the Wayland cases use, the sizes and the cases to run.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

struct Settings {
  std::string injector, trace, ref, naive, xdotool = "xdotool", work = "/tmp";
  // The Wayland case: the compositor's runtime directory and socket, our
  // reference client and the listening client.
  std::string waylandDir, waylandSocket, waylandRef, observer;
  // The GNOME case: the path the product takes on this mutter ("libei" or
  // "D-Bus"), as input-injector-check names it; it only labels the rows.
  std::string gnomePath;
  // input-injector-check, whose run on the same mutter is the GNOME
  // start-up's yardstick.
  std::string check;
  // The portal case: the bus proxy that shows the product the portal alone,
  // and the state directory that holds the consent's token.
  std::string portalBus, portalState;
  // The start-up case's second X server, which resets when its last client
  // leaves (as xvfb-run starts it); none: that row is left out.
  std::string resettingDisplay;
  // The product's copy that KWin's desktop entry names (the kwin case).
  std::string kwinTrusted;
  bool quick = false;
  std::vector<std::string> cases;  // empty: all
  int runs = 5;

  bool wanted(const char* name) const {
    return cases.empty() || std::find(cases.begin(), cases.end(), name) != cases.end();
  }
  // A file of this name in the work directory.
  std::string workFile(const std::string& name) const { return work + "/" + name; }
};

}  // namespace bench
