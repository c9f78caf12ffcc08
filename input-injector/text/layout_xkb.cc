// Linux: the xkb keymap of the server the product would post to, learned in
// the product's start-up order, or the one named.
#include "linux/servers.h"
#include "text/keymap_sources.h"
#include "text/layout.h"
#include "text/xkb_search.h"

namespace text {

namespace {

struct ContextDeleter {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

}  // namespace

std::unique_ptr<Layout> openLayout(const std::string& named, std::string& error) {
  std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) {
    error = "xkbcommon could not start (no xkb data?)";
    return nullptr;
  }
  std::optional<Keymap> keymap;
  if (named.empty()) {
    // The product's start-up bound, each server with its share. One that
    // does not answer is an error that names it, as a refusal is: its
    // keymap cannot be known.
    const backend::Deadline startUp = backend::Deadline::startUp();
    for (backend::Server server : backend::kServerOrder) {
      backend::Deadline share = startUp.share();
      std::string silent;
      keymap = server == backend::Server::wayland ? waylandKeymap(context.get(), share, silent)
                                                  : x11Keymap(context.get(), share, silent);
      if (!silent.empty()) {
        error = std::move(silent);
        return nullptr;
      }
      if (keymap) break;
    }
  }
  // A named layout, or nothing reachable: the product would make its
  // keymap from xkbcommon's defaults too.
  if (!keymap) keymap = namedKeymap(context.get(), named, error);
  if (!keymap) return nullptr;
  return std::make_unique<XkbLayout>(keymap->keymap.get(), keymap->group, keymap->locked, keymap->source);
}

}  // namespace text
