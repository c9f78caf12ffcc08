// The whole command loop over arbitrary bytes, through the recorder sink:
// the lines come from LineReader, in reads cut at places the input chooses,
// and after each line the program's state and events are held to a small
// model of the command language.
//
// Input: byte 0 sets the run (bit 0: the source is null; bit 1: some event
// creations fail; the rest seeds where reads are cut, which creations fail
// and how the clock moves between lines); the other bytes are the stream.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/line_reader.h"
#include "core/loop.h"
#include "core/pointer.h"
#include "piecewise_stream.h"
#include "reference.h"
#include "testing/clock_fake.h"
#include "testing/recorder.h"
#include "trace/trace.h"

namespace {

constexpr CGEventFlags kModifierMasks = kCGEventFlagMaskAlphaShift | kCGEventFlagMaskShift |
                                        kCGEventFlagMaskControl | kCGEventFlagMaskAlternate |
                                        kCGEventFlagMaskCommand;

// The state the command language says the program keeps, and the one event
// (if any) that each line asks for.
struct Model {
  std::set<int64_t> down;
  CGEventFlags flags = 0;
  CGPoint last{0, 0};
  std::optional<double> lastClick;
  int64_t clickCount = 1;

  std::optional<CGEvent> line(std::string_view text, double now) {
    std::vector<std::string_view> words = reference::words(text);
    if (words.empty()) return std::nullopt;
    std::string_view command = words[0];
    if (command == "\u212a") command = "K";  // canonically equivalent
    CGEvent event;
    if (command == "M" && words.size() >= 3) {
      last = {reference::real(words[1]).value_or(0), reference::real(words[2]).value_or(0)};
      event.type = down.contains(0)   ? kCGEventLeftMouseDragged
                   : down.contains(2) ? kCGEventRightMouseDragged
                                      : kCGEventMouseMoved;
      event.button = event.type == kCGEventRightMouseDragged ? kCGMouseButtonRight : kCGMouseButtonLeft;
      return mouse(event, 1);
    }
    if ((command == "D" || command == "U") && words.size() >= 4) {
      auto button = reference::integer(words[1], 64);
      if (!button) return std::nullopt;
      last = {reference::real(words[2]).value_or(last.x), reference::real(words[3]).value_or(last.y)};
      bool press = command == "D";
      if (press) {
        bool continues = lastClick && now - *lastClick < injector::kClickWindow;
        clickCount = continues ? (clickCount == INT64_MAX ? clickCount : clickCount + 1) : 1;
        lastClick = now;
        down.insert(*button);
      } else {
        down.erase(*button);
      }
      if (*button == 1) {
        event.type = press ? kCGEventOtherMouseDown : kCGEventOtherMouseUp;
        event.button = kCGMouseButtonCenter;
      } else if (*button == 2) {
        event.type = press ? kCGEventRightMouseDown : kCGEventRightMouseUp;
        event.button = kCGMouseButtonRight;
      } else {
        event.type = press ? kCGEventLeftMouseDown : kCGEventLeftMouseUp;
        event.button = kCGMouseButtonLeft;
      }
      return mouse(event, clickCount);
    }
    if (command == "K" && words.size() >= 3) {
      auto keycode = reference::integer(words[1], 64);
      if (!keycode) return std::nullopt;
      bool pressed = words[2] == "1";
      static constexpr CGEventFlags kTable[] = {
          kCGEventFlagMaskCommand,   kCGEventFlagMaskCommand, kCGEventFlagMaskShift,
          kCGEventFlagMaskAlphaShift, kCGEventFlagMaskAlternate, kCGEventFlagMaskControl,
          kCGEventFlagMaskShift,     kCGEventFlagMaskAlternate, kCGEventFlagMaskControl};
      if (*keycode >= 54 && *keycode <= 62) {
        CGEventFlags mask = kTable[*keycode - 54];
        flags = pressed ? flags | mask : flags & ~mask;
      }
      if (*keycode < 0 || *keycode > 65535) return std::nullopt;
      event.type = pressed ? kCGEventKeyDown : kCGEventKeyUp;
      event.keycode = static_cast<CGKeyCode>(*keycode);
      event.flags = flags;
      return event;
    }
    if (command == "W" && words.size() >= 2) {
      event.type = kCGEventScrollWheel;
      event.unit = kCGScrollEventUnitPixel;
      event.wheelCount = 1;
      event.wheel[0] = static_cast<int32_t>(reference::integer(words[1], 32).value_or(0));
      return event;
    }
    return std::nullopt;
  }

  CGEvent mouse(CGEvent event, int64_t clicks) const {
    event.location = last;
    event.clickState = clicks;
    event.flags = flags;
    return event;
  }
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkSame(const CGEvent& got, const CGEvent& want, CGEventSourceRef source) {
  FUZZ_CHECK(got.type == want.type);
  FUZZ_CHECK(got.source == source);
  FUZZ_CHECK(sameBits(got.location.x, want.location.x));
  FUZZ_CHECK(sameBits(got.location.y, want.location.y));
  FUZZ_CHECK(got.button == want.button);
  FUZZ_CHECK(got.clickState == want.clickState);
  FUZZ_CHECK(got.flags == want.flags);
  FUZZ_CHECK(got.keycode == want.keycode);
  FUZZ_CHECK(got.unit == want.unit);
  FUZZ_CHECK(got.wheelCount == want.wheelCount);
  for (int i = 0; i < 3; ++i) FUZZ_CHECK(got.wheel[i] == want.wheel[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t settings = data[0];
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzing::Random random{0x9e3779b9u ^ settings};
  sink::Recorder& recorder = sink::recorder;
  recorder.reset();
  recorder.openSource = !(settings & 1);
  injector::fakeClock = injector::FakeClock{};
  injector::State state = injector::startUp();
  FUZZ_CHECK((state.source != nullptr) == recorder.openSource);

  std::vector<std::string_view> expectedLines = reference::lines(stream);
  fuzzing::PiecewiseStream input(stream, random);
  injector::LineReader reader(input.fd());
  Model model;
  std::size_t index = 0;
  std::string_view line;
  while (reader.next(line)) {
    FUZZ_CHECK(index < expectedLines.size());
    // A line that fills the reader's buffer comes bounded (bounded_lines
    // holds that to the whole line); every other comes whole.
    FUZZ_CHECK(line == expectedLines[index] ||
               expectedLines[index].size() >= injector::LineReader::kBoundFrom);
    ++index;

    // The clock moves by a step from a table that straddles the click
    // window and sometimes goes back.
    static constexpr double kSteps[] = {0, 0.1, 0.399, 0.4, 0.401, 5, -1};
    double now = injector::fakeClock.now + kSteps[random.next() % std::size(kSteps)];
    injector::fakeClock.now = now;
    recorder.failCreation = (settings & 2) && random.next() % 3 == 0;

    std::size_t postedBefore = recorder.posted.size();
    int callsBefore = recorder.createCalls;
    injector::handleLine(state, line);
    std::optional<CGEvent> wanted = model.line(line, now);

    // At most one event per line, the one the line asks for, and a create
    // call only for it.
    FUZZ_CHECK(recorder.createCalls - callsBefore == (wanted ? 1 : 0));
    if (wanted && !recorder.failCreation) {
      FUZZ_CHECK(recorder.posted.size() == postedBefore + 1);
      checkSame(recorder.posted.back(), *wanted, state.source);
      // The trace shows it as one line.
      std::string traced;
      sink::formatTrace(recorder.posted.back(), traced);
      FUZZ_CHECK(traced.find('\n') == traced.size() - 1);
    } else {
      FUZZ_CHECK(recorder.posted.size() == postedBefore);
    }
    // Every created event was released, once, before the next line.
    FUZZ_CHECK(recorder.released == recorder.created);
    FUZZ_CHECK(static_cast<std::size_t>(recorder.created) == recorder.posted.size());
    FUZZ_CHECK((state.flags & ~kModifierMasks) == 0);
    FUZZ_CHECK(state.flags == model.flags);
    FUZZ_CHECK(state.down == model.down);
    FUZZ_CHECK(sameBits(state.last.x, model.last.x) && sameBits(state.last.y, model.last.y));
    FUZZ_CHECK(state.clickCount == model.clickCount);
  }
  FUZZ_CHECK(index == expectedLines.size());
  return 0;
}
