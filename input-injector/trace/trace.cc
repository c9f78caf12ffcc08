#include "trace/trace.h"

#include <charconv>
#include <type_traits>

namespace sink {

namespace {

const char* typeName(CGEventType type) {
  switch (type) {
    case kCGEventLeftMouseDown: return "leftMouseDown";
    case kCGEventLeftMouseUp: return "leftMouseUp";
    case kCGEventRightMouseDown: return "rightMouseDown";
    case kCGEventRightMouseUp: return "rightMouseUp";
    case kCGEventMouseMoved: return "mouseMoved";
    case kCGEventLeftMouseDragged: return "leftMouseDragged";
    case kCGEventRightMouseDragged: return "rightMouseDragged";
    case kCGEventOtherMouseDown: return "otherMouseDown";
    case kCGEventOtherMouseUp: return "otherMouseUp";
    case kCGEventKeyDown: return "keyDown";
    case kCGEventKeyUp: return "keyUp";
    case kCGEventScrollWheel: return "scrollWheel";
  }
  return "unknown";
}

// Enumerations print as their numbers; to_chars takes integer types only.
template <class T>
auto number(T value) {
  if constexpr (std::is_enum_v<T>) {
    return static_cast<std::underlying_type_t<T>>(value);
  } else {
    return value;
  }
}

template <class T>
void field(std::string& out, const char* name, T value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, number(value));
  out += ' ';
  out += name;
  out += '=';
  out.append(text, result.ptr);
}

void flagsField(std::string& out, CGEventFlags flags) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, flags, 16);
  out += " flags=0x";
  out.append(text, result.ptr);
}

}  // namespace

void formatTrace(const CGEvent& event, std::string& out) {
  out += typeName(event.type);
  switch (event.type) {
    case kCGEventKeyDown:
    case kCGEventKeyUp:
      field(out, "code", event.keycode);
      break;
    case kCGEventScrollWheel:
      field(out, "unit", event.unit);
      field(out, "count", event.wheelCount);
      field(out, "wheel1", event.wheel[0]);
      field(out, "wheel2", event.wheel[1]);
      field(out, "wheel3", event.wheel[2]);
      break;
    default:
      field(out, "x", event.location.x);
      field(out, "y", event.location.y);
      field(out, "button", event.button);
      field(out, "clicks", event.clickState);
      break;
  }
  flagsField(out, event.flags);
  out += '\n';
}

}  // namespace sink
