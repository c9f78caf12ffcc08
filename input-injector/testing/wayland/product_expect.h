// What every Wayland backend's tests expect of a product run against a
// compositor, shared so that each backend's tests say it alike.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/contract.h"
#include "testing/wayland/observer.h"

namespace wayland_testing {

// F1 pressed and released marks the end of a case: the compositor handles
// one client's requests in order, so what came before it has arrived.
inline constexpr const char* kFence = "K 122 1\nK 122 0\n";

// The product ended on its own, with status 0 and not a byte of output.
inline void expectSilentEnd(Product& product) {
  auto outcome = product.finish();
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

// Writes the lines to the product, then the fence; returns what the
// observer printed before the fence. A compositor that hands a window its
// pointer's events apart from its keyboard's (Mir, a few milliseconds
// after the keys that followed them) gets `settleMs` of quiet after the
// fence too, whose lines are taken with the rest.
inline std::vector<std::string> exchange(Product& product, Observer& observer, const std::string& lines,
                                         int settleMs = 0) {
  product.write(lines + kFence);
  std::vector<std::string> seen = observer.until("key 59 0");
  EXPECT_FALSE(seen.empty()) << "the fence never arrived after:\n" << lines;
  if (settleMs > 0) {
    std::vector<std::string> late = observer.drain(settleMs);
    seen.insert(seen.end(), late.begin(), late.end());
  }
  std::erase_if(seen, [](const std::string& l) { return l.starts_with("key 59 "); });
  return seen;
}

// The contract's positions (testing/contract.h) on a compositor whose
// layout is `box`, from (100, 200): positions keep 1/256 pixel. A
// compositor that `reportsStaying` reports a motion that stays put.
inline void expectPositions(Product& product, Observer& observer, const geometry::Box& box, bool reportsStaying,
                            int settleMs = 0) {
  const contract_testing::Point from{100, 200};
  for (const contract_testing::Position& c : contract_testing::positions(box, from)) {
    exchange(product, observer, "M 100 200\n", settleMs);
    std::vector<std::string> motions =
        only(exchange(product, observer, c.stream + "\n", settleMs), {"motion", "enter", "leave"});
    if (c.stays && !reportsStaying) {
      EXPECT_TRUE(motions.empty()) << c.stream << "\n" << joined(motions);
      continue;
    }
    contract_testing::Point at;
    ASSERT_TRUE(contract_testing::lastAt(motions, "motion", at)) << c.stream << "\n" << joined(motions);
    EXPECT_EQ(at, c.kept) << c.stream << "\n" << joined(motions);
  }
}

// The contract's buttons (testing/contract.h), from (100, 200).
inline void expectButtons(Product& product, Observer& observer, int settleMs = 0) {
  exchange(product, observer, "M 100 200\n", settleMs);
  const contract_testing::Buttons buttons = contract_testing::buttons();
  std::vector<std::string> seen = exchange(product, observer, buttons.stream, settleMs);
  EXPECT_EQ(only(seen, {"motion", "button"}), contract_testing::waylandLines(buttons, {100, 200})) << joined(seen);
}

// What each of two windows, one per monitor, saw of the pointer.
struct Seen {
  std::vector<std::string> first, second;
};

// Writes the stream and the fence, which reaches the window with the
// keyboard ("first" or "second"); what each window saw of the pointer.
inline Seen onBoth(Product& product, Observer& first, Observer& second, const std::string& stream,
                   const std::string& fenceOn) {
  product.write(stream + "\n" + kFence);
  Observer& fenced = fenceOn == "first" ? first : second;
  Observer& other = fenceOn == "first" ? second : first;
  std::vector<std::string> a = fenced.until("key 59 0");
  EXPECT_FALSE(a.empty()) << stream;
  std::vector<std::string> b = other.drain(300);
  Seen seen;
  (fenceOn == "first" ? seen.first : seen.second) = only(a, {"enter", "leave", "motion", "button"});
  (fenceOn == "first" ? seen.second : seen.first) = only(b, {"enter", "leave", "motion", "button"});
  return seen;
}

// The layout of two monitors, the larger first: 1280x720 at 0,0 and 800x600
// at 1280,0, a window on each, the first with the keyboard and the
// pointer last on it. The box is 2080x720; below the second is a corner no
// monitor covers.
inline void expectTwoMonitors(Product& product, Observer& first, Observer& second) {
  struct Case {
    const char* stream;
    std::vector<std::string> first, second;
  };
  const Case cases[] = {
      {"M 1500 300", {"leave"}, {"enter 220 300", "motion 220 300"}},
      {"M 2079.5 599.5", {}, {"motion 799.5 599.5"}},
      // The empty corner: to the nearest monitor, the second's last row.
      {"M 1500 700", {}, {"motion 220 599"}},
      // Off the box: its corner, then the second's.
      {"M 5000 5000", {}, {"motion 799 599"}},
      {"M -5 -5", {"enter 0 0", "motion 0 0"}, {"leave"}},
      // From the first, the corner still goes to the second.
      {"M 2000 719", {"leave"}, {"enter 720 599", "motion 720 599"}},
      {"M 1279.25 700", {"enter 1279.25 700", "motion 1279.25 700"}, {"leave"}},
      // A drag across both: the first window keeps the pointer until the
      // release.
      {"D 0 1200 100\nM 1400 100\nU 0 1400 100",
       {"motion 1200 100", "button 272 1", "motion 1400 100", "button 272 0", "leave"},
       {"enter 120 100"}},
  };
  for (const Case& c : cases) {
    Seen seen = onBoth(product, first, second, c.stream, "first");
    EXPECT_EQ(seen.first, c.first) << c.stream << "\n" << joined(seen.first);
    EXPECT_EQ(seen.second, c.second) << c.stream << "\n" << joined(seen.second);
  }
}

}  // namespace wayland_testing
