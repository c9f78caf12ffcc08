// Linux: the xkb keymap of the server the product would post to, learned in
// the product's start-up order, or the one named.
#include "backend/descriptors.h"
#include "backend/servers.h"
#include "text/keymap_sources.h"
#include "text/layout.h"
#include "text/xkb_search.h"
#include "xkb/context.h"

namespace text {

std::unique_ptr<Layout> openLayout(const std::string& named, std::string& error) {
  // xkbcommon reads its data from files too.
  error = backend::tooFewDescriptors();
  if (!error.empty()) return nullptr;
  xkb::Context context = xkb::silentContext();
  if (!context) {
    error = "xkbcommon could not start (no xkb data?)";
    return nullptr;
  }
  std::optional<ActiveKeymap> keymap;
  if (named.empty()) {
    // The product's start-up bound, each server with its share.
    const backend::Deadline startUp = backend::Deadline::startUp();
    for (backend::Server server : backend::kServerOrder) {
      backend::Deadline share = startUp.share();
      keymap = server == backend::Server::wayland ? waylandKeymap(context.get(), share, error)
                                                  : x11Keymap(context.get(), share, error);
      if (keymap) break;
      // A server that refuses us would refuse the product too; one that
      // does not answer is named as well: its keymap cannot be known.
      if (!error.empty()) return nullptr;
    }
  }
  // A named layout, or nothing reachable: the product would make its
  // keymap from xkbcommon's defaults too.
  if (!keymap) keymap = namedKeymap(context.get(), named, error);
  if (!keymap) return nullptr;
  return std::make_unique<XkbLayout>(keymap->keymap.get(), keymap->group, keymap->locked, keymap->source);
}

}  // namespace text
