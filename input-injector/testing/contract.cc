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
      {m(right + 0.5, bottom + 0.75), at(right + 0.5, bottom + 0.75), at(right, bottom)},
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
