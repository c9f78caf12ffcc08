#include "testing/contract.h"

#include <sstream>

namespace contract_testing {

namespace {

std::string number(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

}  // namespace

std::vector<Position> positions(const geometry::Box& box, Point from) {
  const double left = static_cast<double>(box.x), top = static_cast<double>(box.y);
  const double right = left + static_cast<double>(box.width) - 1;
  const double bottom = top + static_cast<double>(box.height) - 1;
  auto at = [](double x, double y) { return Point{x, y}; };
  auto m = [](double x, double y) { return "M " + number(x) + " " + number(y); };
  std::vector<Position> cases = {
      {m(left + 640, top + 400), at(left + 640, top + 400), at(left + 640, top + 400)},
      // The corners, on the box's last pixel.
      {m(left, top), at(left, top), at(left, top)},
      {m(right, bottom), at(right, bottom), at(right, bottom)},
      {m(right, top), at(right, top), at(right, top)},
      {m(left, bottom), at(left, bottom), at(left, bottom)},
      // The 1/256 pixel nearest, or the nearest whole pixel, halves away
      // from zero.
      {m(left + 10.4, top + 10.6), at(left + 10.3984375, top + 10.6015625), at(left + 10, top + 11)},
      {m(left + 2.5, top - 2.5), at(left + 2.5, top), at(left + 3, top)},
      // Inside the last pixel: kept, or rounded up and clamped to it.
      {m(right + 0.5, bottom + 0.75), at(right + 0.5, bottom + 0.75), at(right, bottom), false, false, true},
      // Nearest to the box's far edge, past its last 1/256 pixel: that step,
      // or the last pixel.
      {m(right + 0.999, top + 2), at(right + 0.99609375, top + 2), at(right, top + 2), false, false, true},
      // Off the box: clamped to its edge.
      {m(left - 50, top + 5000), at(left, bottom), at(left, bottom)},
      {"M 1e300 -1e300", at(right, top), at(right, top)},
      {"M inf -inf", at(right, top), at(right, top)},
      {"M -inf inf", at(left, bottom), at(left, bottom)},
      // Cut to 16 or 32 bits these would land at 100 on a box at 0,0.
      {"M 65636 -65436", at(right, top), at(right, top)},
      {"M 4294967396 100", at(right, 100), at(right, 100)},
      // NaN keeps the pointer's coordinate.
      {"M nan " + number(top + 300), at(from.x, top + 300), at(from.x, top + 300)},
      {"M " + number(left + 700) + " nan", at(left + 700, from.y), at(left + 700, from.y)},
      {"M nan nan", from, from, true},
      {m(left + 30, top + 40) + "\nM nan " + number(top + 50) + "\nM " + number(left + 60) + " nan",
       at(left + 60, top + 50), at(left + 60, top + 50)},
      // A drag moves the pointer as a move does.
      {"D 0 " + number(left + 300) + " " + number(top + 301) + "\nM " + number(left + 310) + " " +
           number(top + 311) + "\nU 0 " + number(left + 310) + " " + number(top + 311),
       at(left + 310, top + 311), at(left + 310, top + 311), false, true},
  };
  return cases;
}

Buttons buttons() {
  using E = ButtonEvent;
  return {"D 0 10 11\nU 0 10 11\n"
          "D 1 20 21\nU 1 20 21\n"
          "D 2 30 31\nU 2 30 31\n"
          "D 7 40 41\nU 7 40 41\n"
          "D 0 100 100\nM 150 160\nU 0 150 160\n"
          "D 2 5 5\nU 2 nan 6\n"
          "M 7 7\nD 0 7.001 7\nU 0 nan nan\n",
          {
              {E::press, 0, {10, 11}}, {E::release, 0, {10, 11}},
              {E::press, 1, {20, 21}}, {E::release, 1, {20, 21}},
              {E::press, 2, {30, 31}}, {E::release, 2, {30, 31}},
              {E::press, 0, {40, 41}}, {E::release, 0, {40, 41}},
              {E::press, 0, {100, 100}}, {E::move, 0, {150, 160}}, {E::release, 0, {150, 160}},
              {E::press, 2, {5, 5}}, {E::release, 2, {5, 6}},
              {E::move, 0, {7, 7}}, {E::press, 0, {7, 7}}, {E::release, 0, {7, 7}},
          }};
}

Wheel wheel() {
  return {"W 25\nW 5\nW -7\nW -14\nW 3\nW 9\nW 0\nW -10\nW abc\nW 10\nW -25\n"
          "W 2147483647\nW 3\nW -2147483648\nW 8\nW 5000\nW -3\n",
          {
              {25, 2},            // 5 carried
              {5, 1},             //
              {-7, 0},            // -7 carried
              {-14, -2},          // -1 carried
              {3, 0},             // a turn back drops the -1: 3 carried
              {9, 1},             // 2 carried
              {-10, -1},          // a turn back drops the 2
              {10, 1},            //
              {-25, -2},          // -5 carried
              {500000, 50000},    // the turn back drops the -5; 7 carried
              {3, 1},             //
              {-500000, -50000},  // -8 carried
              {8, 0},             // 8 carried
              {5000, 500},        // 8 carried
              {-3, 0},            //
          }};
}

std::vector<ButtonEvent> withMoves(const Buttons& buttons, Point from) {
  std::vector<ButtonEvent> events;
  Point last = from;
  for (const ButtonEvent& e : buttons.events) {
    if (e.kind != ButtonEvent::move && !(e.at == last)) events.push_back({ButtonEvent::move, 0, e.at});
    events.push_back(e);
    last = e.at;
  }
  return events;
}

std::vector<std::string> waylandLines(const Buttons& buttons, Point from) {
  // evdev's BTN_LEFT, BTN_MIDDLE, BTN_RIGHT.
  constexpr int kCodes[] = {272, 274, 273};
  std::vector<std::string> lines;
  for (const ButtonEvent& e : withMoves(buttons, from)) {
    if (e.kind == ButtonEvent::move) {
      lines.push_back("motion " + describe(e.at));
    } else {
      lines.push_back("button " + std::to_string(kCodes[e.button]) + (e.kind == ButtonEvent::press ? " 1" : " 0"));
    }
  }
  return lines;
}

std::string describe(const Point& point) { return number(point.x) + " " + number(point.y); }

bool lastAt(const std::vector<std::string>& lines, const std::string& prefix, Point& at) {
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->rfind(prefix + " ", 0) != 0) continue;
    std::istringstream numbers(line->substr(prefix.size() + 1));
    Point read;
    if (numbers >> read.x >> read.y) {
      at = read;
      return true;
    }
  }
  return false;
}

}  // namespace contract_testing
