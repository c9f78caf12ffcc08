#include "wayland/output_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "xdg-output-unstable-v1-client.h"

namespace wayland {

double placeAxis(double value, int64_t origin, int64_t size, int64_t steps) {
  double from = value - static_cast<double>(origin);
  // The comparisons come first, so that no conversion is out of range.
  if (!(from > 0)) return 0;
  if (from >= static_cast<double>(size)) return static_cast<double>((size - 1) * steps);
  double stepped = std::nearbyint(from * static_cast<double>(steps));
  return std::min(stepped, static_cast<double>(size * steps - 1));
}

std::optional<Point> place(CGPoint at, std::optional<Point> known, const geometry::Box& box) {
  if (box.empty()) return std::nullopt;
  bool nanX = std::isnan(at.x), nanY = std::isnan(at.y);
  if (nanX && nanY && !known) return std::nullopt;
  double originX = static_cast<double>(box.x), originY = static_cast<double>(box.y);
  double x = nanX ? (known ? known->x : originX) : at.x;
  double y = nanY ? (known ? known->y : originY) : at.y;
  // Steps of 1/kSteps pixel: dividing by a power of two is exact, so this is
  // the one rounding in placeAxis().
  return Point{originX + placeAxis(x, box.x, box.width, kSteps) / kSteps,
               originY + placeAxis(y, box.y, box.height, kSteps) / kSteps};
}

// One wl_output and what is known of it.
struct OutputLayout::Output {
  uint32_t name = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  // From xdg-output, once it has told them.
  bool hasLogical = false;
  int32_t logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
  // From wl_output, for a compositor without xdg-output.
  int32_t x = 0, y = 0, modeWidth = 0, modeHeight = 0, scale = 1;
  // xdg-output's name where it tells one, else wl_output's.
  std::string outputName, xdgName;

  // Logical position and size: xdg-output's, else the mode divided by the
  // scale.
  geometry::Box box() const {
    if (hasLogical) return {logicalX, logicalY, logicalWidth, logicalHeight};
    return {x, y, modeWidth / scale, modeHeight / scale};
  }

  ~Output() {
    if (xdg) zxdg_output_v1_destroy(xdg);
    if (output) wl_output_destroy(output);
  }
};

namespace {

using Output = OutputLayout::Output;

void onGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t) {
  auto* o = static_cast<Output*>(data);
  o->x = x;
  o->y = y;
}

void onMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* o = static_cast<Output*>(data);
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  o->modeWidth = width;
  o->modeHeight = height;
}

void onScale(void* data, wl_output*, int32_t factor) {
  static_cast<Output*>(data)->scale = factor > 0 ? factor : 1;
}

void onDone(void*, wl_output*) {}
void onName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->outputName = name; }
void onDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {
    .geometry = onGeometry,
    .mode = onMode,
    .done = onDone,
    .scale = onScale,
    .name = onName,
    .description = onDescription,
};

void onLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* o = static_cast<Output*>(data);
  o->logicalX = x;
  o->logicalY = y;
}

void onLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* o = static_cast<Output*>(data);
  o->logicalWidth = width;
  o->logicalHeight = height;
  o->hasLogical = true;
}

void onXdgDone(void*, zxdg_output_v1*) {}
void onXdgName(void* data, zxdg_output_v1*, const char* name) { static_cast<Output*>(data)->xdgName = name; }
void onXdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {
    .logical_position = onLogicalPosition,
    .logical_size = onLogicalSize,
    .done = onXdgDone,
    .name = onXdgName,
    .description = onXdgDescription,
};

}  // namespace

OutputLayout::OutputLayout(Connection& connection) : connection_(connection) {
  for (const Global& g : connection.globals()) add(g);
  connection.follow(
      this, [this](const Global& g) { add(g); }, [this](uint32_t name) { remove(name); });
}

OutputLayout::~OutputLayout() {
  connection_.forget(this);
  // Released where the version can, so that the compositor drops them too:
  // the connection may serve another backend after this one.
  for (auto& o : outputs_) {
    if (wl_output_get_version(o->output) < WL_OUTPUT_RELEASE_SINCE_VERSION) continue;
    if (o->xdg) zxdg_output_v1_destroy(o->xdg);
    wl_output_release(o->output);
    o->xdg = nullptr;
    o->output = nullptr;
  }
  outputs_.clear();
  if (manager_) zxdg_output_manager_v1_destroy(manager_);
}

void OutputLayout::add(const Global& global) {
  if (global.interface == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->name = global.name;
    output->output = static_cast<wl_output*>(connection_.bind(global, &wl_output_interface, 4));
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    describe(*output);
    outputs_.push_back(std::move(output));
    added_ = true;
  } else if (global.interface == zxdg_output_manager_v1_interface.name && !manager_) {
    manager_ = static_cast<zxdg_output_manager_v1*>(
        connection_.bind(global, &zxdg_output_manager_v1_interface, 3));
    for (auto& output : outputs_) describe(*output);
  }
}

void OutputLayout::describe(Output& output) {
  if (!manager_ || output.xdg) return;
  output.xdg = zxdg_output_manager_v1_get_xdg_output(manager_, output.output);
  zxdg_output_v1_add_listener(output.xdg, &kXdgOutputListener, &output);
}

void OutputLayout::remove(uint32_t name) {
  std::erase_if(outputs_, [name](const std::unique_ptr<Output>& o) { return o->name == name; });
}

void OutputLayout::current() {
  connection_.takeArrived();
  if (!added_) return;
  added_ = false;
  if (std::any_of(outputs_.begin(), outputs_.end(), [](const auto& o) { return o->box().empty(); }))
    connection_.roundtrip();
}

geometry::Box OutputLayout::box() const {
  std::vector<geometry::Box> boxes;
  for (const auto& o : outputs_) boxes.push_back(o->box());
  return geometry::boundingBox(boxes);
}

std::string OutputLayout::units(bool rounded) {
  return std::string("logical pixels of the compositor's layout, the box around every output") +
         (rounded ? ", rounded to whole pixels" : "") + "; positions outside it are clamped to its edge";
}

std::vector<geometry::Output> OutputLayout::figures() const {
  std::vector<geometry::Output> figures;
  for (const auto& o : outputs_) {
    geometry::Box b = o->box();
    if (b.empty()) continue;
    // Physical pixels per logical one: the mode over the logical size,
    // compared along the longer sides so that a rotation does not matter.
    double scale = o->scale;
    int32_t longestMode = std::max(o->modeWidth, o->modeHeight);
    if (o->hasLogical && longestMode > 0)
      scale = static_cast<double>(longestMode) / static_cast<double>(std::max(b.width, b.height));
    figures.push_back({o->xdgName.empty() ? o->outputName : o->xdgName, b, scale});
  }
  return figures;
}

std::vector<OutputLayout::Monitor> OutputLayout::monitors() const {
  std::vector<Monitor> monitors;
  for (const auto& o : outputs_) {
    geometry::Box b = o->box();
    if (b.empty()) continue;
    monitors.push_back(
        {o->xdgName.empty() ? o->outputName : o->xdgName, b, o->modeWidth, o->modeHeight, o->scale});
  }
  return monitors;
}

}  // namespace wayland
