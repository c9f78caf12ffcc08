// What input-injector-check found, on every platform: where the product's
// events would go, or why they would go nowhere, in words and as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/box.h"

namespace check {

struct Report {
  // Whether the product would post its events somewhere.
  bool arrives = false;
  // Who would post them ("x11", "wlroots", "kwin", "mutter", "uinput",
  // "macos", "sendinput");
  // empty when nobody would.
  std::string backend;
  // Where: the X display's name, the Wayland compositor's socket.
  std::string display;
  std::string socket;
  // Where events go (arriving) or why none would (not arriving), in one
  // line.
  std::string text;
  // Arriving, yet some windows will not see the events; empty otherwise.
  std::string warning;
  // How M lines' coordinates are to be read, in words; with the box around
  // every output and the outputs themselves, where known.
  std::string units;
  std::optional<geometry::Box> layout;
  std::vector<geometry::Output> outputs;
  // Where the backend has more than one way of posting, the one it takes
  // ("mutter (libei)", "mutter (D-Bus)"); empty otherwise.
  std::string path;
  // The server's own regions for absolute positions, in its coordinates,
  // where it tells them; and the name of its keyboard's layout.
  std::vector<geometry::Output> regions;
  std::string keymap;
  // Where the backend asks the person before it posts (the portal):
  // "consent needed" when the next run will show the desktop's dialog,
  // "restore token held" when a kept grant should spare it; empty
  // elsewhere.
  std::string consent;
};

// The one line that the check prints: the text, then the warning, with
// control characters escaped (printable.h).
std::string words(const Report& report);
// The one JSON object that --json prints.
std::string json(const Report& report);

// What the arguments ask of the search.
struct Options {
  // --ask-now: a backend that asks the person before it posts (the
  // portal) asks now, so that a host can collect the consent at set-up
  // time; without it the check shows no dialog.
  bool askNow = false;
};

// The check's whole run: holds the standard streams (platform.h), reads
// the arguments (--json, --ask-now, --help, --version), asks `find` for the
// report unless only help or the version is wanted, prints, and returns the
// exit status: 0 arriving, 1 not, 2 for an argument it does not know.
int main(int argc, char** argv, Report (*find)(const Options& options));

}  // namespace check
