#include "records/game_files.h"

#include <string>

#include "platform/failure.h"
#include "platform/files.h"

namespace corvreel {

std::filesystem::path GamePath(const Door& door, std::string_view name) {
  if (auto found = FindFile(door.dir, name)) return *found;
  return door.dir / std::string(name);
}

RecordLock LockPlayerFile(Door& door) {
  const std::filesystem::path path = GamePath(door, files::kLock);
  for (int waited = 0;; ++waited) {
    if (auto lock = RecordLock::TryExclusive(path, std::string(files::kLock))) {
      return std::move(*lock);
    }
    if (waited == kLockWaitSeconds) {
      throw Failure(
          code::kPermissionDenied, std::string(files::kPlayers),
          "another node held Player.$$$ for " + std::to_string(kLockWaitSeconds) + " seconds");
    }
    door.PauseFor(1.0);
  }
}

}  // namespace corvreel
