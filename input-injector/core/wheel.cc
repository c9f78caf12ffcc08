#include "core/wheel.h"

#include "core/event_services.h"
#include "core/numbers.h"

namespace injector {

void wheelCommand(State& state, Words words) {
  int32_t delta = parseInteger<int32_t>(words[1]).value_or(0);
  CGEventRef event =
      CGEventCreateScrollWheelEvent2(state.source, kCGScrollEventUnitPixel, 1, delta, 0, 0);
  if (!event) return;
  post(event);
}

}  // namespace injector
