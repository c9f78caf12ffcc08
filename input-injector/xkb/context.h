// xkbcommon writes its complaints to standard error unless told otherwise,
// and XKB_LOG_LEVEL can make them many; the programs here print only what
// they mean to. Every xkb context of the product and of input-injector-text
// is made here, silent from its first message on.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

namespace xkb {

struct ContextDeleter {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using Context = std::unique_ptr<xkb_context, ContextDeleter>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapDeleter>;

// A context with the default include paths whose log goes nowhere; null
// when xkbcommon cannot start.
Context silentContext(xkb_context_flags flags = XKB_CONTEXT_NO_FLAGS);

// The keymap a seat without a keyboard of its own gets.
struct DefaultKeymap {
  // Null when not even xkbcommon's own defaults compile (no xkb data).
  Keymap keymap;
  // Empty when the environment's names compiled; otherwise why another
  // keymap was taken, for messages: " (XKB_DEFAULT_LAYOUT=nosuch does not
  // compile: English (US) instead)". The values are as the environment
  // has them, not escaped.
  std::string fallback;

  // "the default keymap" with the fallback, or what it means that there
  // is none.
  std::string words() const;
};

// The keymap xkbcommon compiles from its defaults, XKB_DEFAULT_LAYOUT and
// the rest as the environment sets them; when they do not compile, its
// built-in defaults without them, so that keys still arrive. Where the
// environment names none, the built-in keymap's text (xkb/builtin_keymap.h),
// which is what xkbcommon's defaults gave at build time.
DefaultKeymap defaultKeymap();

// Whether the environment sets any of XKB_DEFAULT_RULES, _MODEL, _LAYOUT,
// _VARIANT and _OPTIONS.
bool environmentNamesDefault();

}  // namespace xkb
