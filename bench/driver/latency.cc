// 3. XTest latency: a line written to the product's pipe, then a wait until
// the X listener sees its motion, the product and the reference taking
// turns.
#include "cases.h"
#include "round_trips.h"

namespace bench {

void latencyCase(Bench& bench) {
  const Settings& s = bench.settings;
  int count = s.quick ? 1000 : 10000;
  std::string label = "3. Latency, " + formatCount(count) + " round trips";
  bench.x.reset(0, 0);
  measureLatency(s, bench.report, label,
                 {{"input-injector", {s.injector}}, {"reference, from a pipe", {s.ref, "each"}}}, count,
                 DisplayUse::inherit, [&bench](int x, int y) { return bench.x.awaitMotion(x, y); });
}

}  // namespace bench
