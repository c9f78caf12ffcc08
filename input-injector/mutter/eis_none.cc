// A build without libei: no session asks mutter for its emulated input,
// and every event goes through the bus.
#include <unistd.h>

#include "mutter/eis.h"

namespace mutter {

bool Eis::built() { return false; }

backend::Opened<Eis> Eis::open(int fd, const std::vector<std::string>&, const backend::Deadline&) {
  close(fd);
  return backend::Opened<Eis>::failed(backend::Outcome::absent, "libei (not in this build)");
}

}  // namespace mutter
