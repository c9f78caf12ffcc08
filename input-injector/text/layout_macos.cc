// macOS: the current keyboard layout's key layout data, asked key by key
// and level by level with UCKeyTranslate. Untested on a real Mac; the
// cross-compile check compiles it.
#include <string>
#include <unordered_map>

#include "keycodes/key_names.h"
#include "text/layout.h"
#include "text/macos_keyboard.h"

namespace text {

namespace {

// Left Shift and left Option.
constexpr uint16_t kShift = 56, kOption = 58;

// Keycodes 0 to 53 but the ISO key: the main block, searched first.
bool mainBlock(uint16_t macos) { return macos <= 53 && macos != 10; }

class MacLayout : public Layout {
 public:
  explicit MacLayout(const UCKeyboardLayout* data) {
    struct Level {
      uint32_t state;
      std::vector<uint16_t> modifiers;
    };
    const Level levels[] = {{0, {}},
                            {macos_keyboard::kShift, {kShift}},
                            {macos_keyboard::kOption, {kOption}},
                            {macos_keyboard::kShift | macos_keyboard::kOption, {kShift, kOption}}};
    for (bool main : {true, false})
      for (const Level& level : levels)
        for (const keys::Key& key : keys::table()) {
          if (mainBlock(key.macos) != main) continue;
          uint32_t dead = 0;
          unsigned long length = 0;
          uint16_t units[4];
          if (UCKeyTranslate(data, key.macos, macos_keyboard::kKeyActionDown, level.state, LMGetKbdType(),
                             macos_keyboard::kNoDeadKeys, &dead, 4, &length, units) != 0)
            continue;
          char32_t c = 0;
          if (length == 1 && (units[0] < 0xd800 || units[0] > 0xdfff))
            c = units[0];
          else if (length == 2 && units[0] >= 0xd800 && units[0] < 0xdc00)
            c = 0x10000 + ((units[0] - 0xd800u) << 10) + (units[1] - 0xdc00u);
          if (c != 0 && !strokes_.contains(c)) strokes_[c] = Stroke{level.modifiers, key.macos};
        }
  }

  std::vector<Stroke> strokes(char32_t c) const override {
    auto found = strokes_.find(c);
    return found == strokes_.end() ? std::vector<Stroke>{} : std::vector<Stroke>{found->second};
  }
  std::string source() const override { return "the current keyboard layout"; }

 private:
  std::unordered_map<char32_t, Stroke> strokes_;
};

}  // namespace

std::unique_ptr<Layout> openLayout(const std::string& named, std::string& error) {
  if (!named.empty()) {
    error = "--layout names xkb layouts, which only Linux has; macOS types in the current keyboard layout";
    return nullptr;
  }
  TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
  if (!source) {
    error = "macOS names no current keyboard layout";
    return nullptr;
  }
  auto data = static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData));
  std::unique_ptr<Layout> layout;
  if (data)
    layout = std::make_unique<MacLayout>(reinterpret_cast<const UCKeyboardLayout*>(CFDataGetBytePtr(data)));
  else
    error = "the current keyboard layout has no Unicode key layout data";
  CFRelease(source);
  return layout;
}

}  // namespace text
