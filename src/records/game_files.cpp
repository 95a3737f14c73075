#include "records/game_files.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace corvreel {
namespace {

// Less time than this left of the wait is none: the last try has been made.
constexpr double kLastTry = 1e-6;

// The pause before the next try, drawn from the platform's random source so that waiting nodes
// do not try in step. The longer a node has waited, the shorter its pauses: it tends to come
// before the nodes that began waiting after it.
double RetryPause(RandomSource& random, double waited) {
  const double longest =
      std::clamp(kLockRetryMax / (1.0 + waited / kLockAging), kLockRetryOldest, kLockRetryMax);
  return kLockRetryMin + random.NextFraction() * (longest - kLockRetryMin);
}

// What a save, a backup or a roll-over killed before its rename left beside the files.
void SweepTemporaries(const Door& door) {
  RemoveLeftoverTemporaries(door.dir, {files::kPlayers, files::kBackup, files::kLastMonthPlayers,
                                       files::kBoard, files::kBoardText, files::kLastMonthBoard});
}

}  // namespace

std::filesystem::path GamePath(const Door& door, std::string_view name) {
  if (auto found = FindFile(door.dir, name)) return *found;
  return door.dir / std::string(name);
}

std::optional<RecordLock> LockPlayersVisit(const Door& door, std::string_view name) {
  // 62 bits of the name's BLAKE2b hash, past the lock's own two bytes: finding another name
  // with a player's byte takes some 2^62 tries.
  unsigned char hash[8];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(name.data()),
                     name.size(), nullptr, 0);
  std::uint64_t bits = 0;
  for (const unsigned char byte : hash) bits = bits << 8 | byte;
  const off_t byte = static_cast<off_t>(2 + (bits >> 2));
  return RecordLock::TryExclusiveByte(GamePath(door, files::kLock), std::string(files::kLock),
                                      byte);
}

RecordLock LockPlayerFile(Door& door, LockWait wait) {
  const std::filesystem::path path = GamePath(door, files::kLock);
  const std::string device(files::kLock);
  Clock& clock = door.io.clock;
  const double start = clock.Monotonic();
  std::optional<WaitingMark> waiting;
  // Nodes already waiting go first: a node that has just saved and comes straight back must not
  // take the lock from under them.
  if (RecordLock::OthersWaiting(path, device)) {
    waiting = WaitingMark::Take(path, device);
  } else if (auto lock = RecordLock::TryExclusive(path, device)) {
    SweepTemporaries(door);
    return std::move(*lock);
  } else {
    waiting = WaitingMark::Take(path, device);
  }
  const int bound = kLockWaitSeconds;
  for (;;) {
    const double waited = clock.Monotonic() - start;
    const double left = bound - waited;
    if (left <= kLastTry) {
      throw Failure(code::kPermissionDenied, std::string(files::kPlayers),
                    "another node held Player.$$$ for " + std::to_string(bound) + " seconds");
    }
    const double pause = std::min(left, RetryPause(door.io.random, waited));
    if (wait == LockWait::kInVisit) {
      door.PauseFor(pause);
    } else {
      clock.SleepUntil(clock.Monotonic() + pause);
      door.keys().Poll();
    }
    if (auto lock = RecordLock::TryExclusive(path, device)) {
      SweepTemporaries(door);
      return std::move(*lock);
    }
  }
}

}  // namespace corvreel
