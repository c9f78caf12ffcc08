// What a stand-in event does, whatever its CoreGraphics type: the one
// sorting of the types that every sink which posts (the Linux backends,
// SendInput) reads.
#pragma once

#include "standin/cg.h"

namespace sink {

enum class Kind { move, press, release, key, wheel, other };

constexpr Kind kindOf(CGEventType type) {
  switch (type) {
    case kCGEventMouseMoved:
    case kCGEventLeftMouseDragged:
    case kCGEventRightMouseDragged:
      return Kind::move;
    case kCGEventLeftMouseDown:
    case kCGEventRightMouseDown:
    case kCGEventOtherMouseDown:
      return Kind::press;
    case kCGEventLeftMouseUp:
    case kCGEventRightMouseUp:
    case kCGEventOtherMouseUp:
      return Kind::release;
    case kCGEventKeyDown:
    case kCGEventKeyUp:
      return Kind::key;
    case kCGEventScrollWheel:
      return Kind::wheel;
  }
  return Kind::other;
}

}  // namespace sink
