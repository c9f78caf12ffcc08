// The contract of M lines that every backend keeps, as one table: each
// case's stream and where it leaves the pointer, on a desktop of any box,
// from any start. Each backend's test runs every case through its own
// rig's observer; what differs by design is a column of the table.
#pragma once

#include <cstdint>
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
  // pixel the product sends (wlroots, mutter, KWin 6, uinput).
  Point kept;
  // Where it ends on one that takes whole pixels (X, KWin 5, Windows).
  Point rounded;
  // The stream moves nothing: a backend that reports motions reports none.
  bool stays = false;
  // The stream presses a button on the way (a drag), so a backend that
  // records buttons sees some.
  bool presses = false;
  // It ends inside the box's last pixel, past its start: a backend that
  // keeps the fraction but holds the pointer to the last whole pixel
  // (KWin 6) ends where a rounding one does.
  bool inLastPixel = false;

  // Where the pointer ends on a backend that rounds or keeps the fraction.
  const Point& at(bool rounds) const { return rounds ? rounded : kept; }
};

// Every case on `box` (at least 1001x501 pixels), from the pointer at `from`
// (inside the box, away from its corner).
std::vector<Position> positions(const geometry::Box& box, Point from);

// "x y" of a point, for messages.
std::string describe(const Point& point);

// One thing the buttons' stream does, where it lands.
struct ButtonEvent {
  enum Kind { move, press, release } kind;
  // 0 left, 1 middle, 2 right, as in D and U lines; none for a move.
  int button = 0;
  Point at;
};

// The buttons' contract, from the pointer at (100, 200): each button where
// its line says, any other number as the left one, a drag, NaN keeping the
// pointer's coordinate, and a press where the pointer already is (to the
// 1/256 pixel). A press or release elsewhere moves the pointer first, which
// a backend whose observer reports motions shows as one; one where the
// pointer is shows the button alone. Every click is far from the one before
// or of another button, so that none makes a double click.
struct Buttons {
  std::string stream;
  std::vector<ButtonEvent> events;
};
Buttons buttons();

// The buttons' events with the move that each press or release elsewhere
// makes first, from the pointer at `from`: what a backend that reports
// motions shows.
std::vector<ButtonEvent> withMoves(const Buttons& buttons, Point from);

// Those as the Wayland observer prints them ("motion 10 11",
// "button 272 1").
std::vector<std::string> waylandLines(const Buttons& buttons, Point from);

// One W line that posts: its pixels, positive up, bounded to 500000; and
// the whole clicks of 10 pixels it turns, with what was under a click
// before carried while the wheel turns the same way, bounded to 50000.
struct Turn {
  int64_t pixels;
  int64_t clicks;
};

// The wheel's contract: the lines, and a turn for each that posts (0 and a
// bad line post nothing). Where a backend differs by design, it reads the
// column it posts: the clicks (X's buttons, the steps beside wlroots'
// pixels, mutter's emulated input) or the pixels (KWin, mutter's bus,
// Windows).
struct Wheel {
  std::string stream;
  std::vector<Turn> turns;
};
Wheel wheel();

// Where the last of `lines` that reads "<prefix> X Y" puts the pointer
// (an observer's "motion 10.5 20", the recorder's "mouse move 10 20");
// false when none does.
bool lastAt(const std::vector<std::string>& lines, const std::string& prefix, Point& at);

}  // namespace contract_testing
