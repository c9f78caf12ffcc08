// The output layout as clients see it: every output's logical position and
// size (xdg-output), followed as outputs come and go, and where a requested
// pointer position lands in it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/box.h"
#include "standin/cg.h"
#include "wayland/connection.h"

struct wl_output;
struct zxdg_output_manager_v1;

namespace wayland {

// Positions keep this many steps per logical pixel: wl_fixed's precision,
// the finest a client is told.
inline constexpr int kSteps = 256;

// A position in the layout, in logical pixels.
struct Point {
  double x;
  double y;
  bool operator==(const Point&) const = default;
};

// One coordinate placed on [origin, origin + size) on a grid of `steps` a
// pixel, as a count of steps from the origin: rounded once, to the nearest
// step; outside, and for infinities, the first or last whole pixel. Not for
// NaN. The uinput device takes the steps as its axis values, with no second
// rounding; place() divides them by kSteps.
double placeAxis(double value, int64_t origin, int64_t size, int64_t steps);

// Where a requested position lands in the box. Each coordinate is rounded
// to the nearest 1/kSteps pixel. Outside the box it is clamped to the first
// or last whole pixel, infinities too. NaN keeps that axis at `known`, the
// position last sent. Before anything was sent it takes the box's origin,
// or with both axes NaN nothing is to be sent; nor is anything while there
// is no output.
std::optional<Point> place(CGPoint at, std::optional<Point> known, const geometry::Box& box);

class OutputLayout {
 public:
  // Binds the outputs and the xdg-output manager among the connection's
  // globals and follows those that come and go. The figures are known
  // after the next round trip.
  explicit OutputLayout(Connection& connection);
  ~OutputLayout();
  OutputLayout(const OutputLayout&) = delete;
  OutputLayout& operator=(const OutputLayout&) = delete;

  // Takes in the changes that have arrived since (outputs that came, went
  // or changed while the program waited for its line), before an event
  // placed in the layout: they are dispatched without a round trip, and
  // only an output that has just come and has told no size yet is waited
  // for, with one.
  void current();

  // The bounding box of every output with a size, in logical pixels; empty
  // without one.
  geometry::Box box() const;
  std::size_t outputs() const { return outputs_.size(); }
  // Each output with a size, in logical pixels, for the check's report.
  std::vector<geometry::Output> figures() const;
  // The units of positions on the box, as the check reports them: `rounded`
  // where the backend's protocol takes whole pixels.
  static std::string units(bool rounded);
  // One output as clients see it, for backends that address outputs one by
  // one: its connector name, its logical place and size, and its current
  // mode in device pixels and the scale wl_output tells.
  struct Monitor {
    std::string name;
    geometry::Box logical;
    int64_t modeWidth = 0;
    int64_t modeHeight = 0;
    int32_t scale = 1;
  };
  // Every output with a size, in the order announced.
  std::vector<Monitor> monitors() const;
  // Whether the logical figures come from xdg-output; without it they are
  // the outputs' positions and modes divided by their scales.
  bool logical() const { return manager_ != nullptr; }

  struct Output;

 private:
  void add(const Global& global);
  void remove(uint32_t name);
  void describe(Output& output);

  Connection& connection_;
  zxdg_output_manager_v1* manager_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  // An output was added since current() last looked.
  bool added_ = false;
};

}  // namespace wayland
