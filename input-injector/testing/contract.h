// The contract of M lines that every backend keeps, as one table: each
// case's stream and where it leaves the pointer, on a desktop of any box,
// from any start. Each backend's test runs every case through its own
// rig's observer; what differs by design is a column of the table.
#pragma once

#include <string>
#include <vector>

#include "geometry/box.h"

namespace contract_testing {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Position {
  // The lines, sent with the pointer at the start.
  std::string stream;
  // Where the pointer ends on a backend whose positions keep the 1/256
  // pixel the product sends (wlroots, mutter, KWin 6).
  Point kept;
  // Where it ends on one that takes whole pixels (X, KWin 5, Windows).
  Point rounded;
  // The stream moves nothing: a backend that reports motions reports none.
  bool stays = false;
  // The stream presses a button on the way (a drag), so a backend that
  // records buttons sees some.
  bool presses = false;

  // Where the pointer ends on a backend that rounds or keeps the fraction.
  const Point& at(bool rounds) const { return rounds ? rounded : kept; }
};

// Every case on `box` (at least 1001x501 pixels), from the pointer at `from`
// (inside the box, away from its corner).
std::vector<Position> positions(const geometry::Box& box, Point from);

// "x y" of a point, for messages.
std::string describe(const Point& point);

// Where the last of `lines` that reads "<prefix> X Y" puts the pointer
// (an observer's "motion 10.5 20", the recorder's "mouse move 10 20");
// false when none does.
bool lastAt(const std::vector<std::string>& lines, const std::string& prefix, Point& at);

}  // namespace contract_testing
