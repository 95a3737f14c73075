// Feeds arbitrary bytes to the mount list reader as /proc/self/mountinfo: it must neither crash
// nor read out of bounds, and whatever mount it finds must hold the device asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/mount_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto entry = corvreel::ParseMountInfoLine(bytes)) {
    (void)corvreel::LocalOnlyLockOptions(*entry);
  }
  const unsigned minor = size > 0 ? data[0] : 0;
  if (const auto found = corvreel::FindMount(bytes, 0, minor, "/srv/bbs/reels")) {
    if (found->major != 0 || found->minor != minor) std::abort();
    (void)corvreel::LocalOnlyLockOptions(*found);
  }
  return 0;
}
