// The lock that lets several BBS nodes share one game directory: an exclusive record lock on a
// separate lock file (the files it guards are replaced by renames, so they cannot carry the lock
// themselves). The kernel drops the lock when its holder ends, however it ends.
//
// The lock is the file's first byte. Its second byte is where waiting nodes stand: each holds a
// shared lock on it while it waits, so that a node coming to a free lock can see whether others
// were waiting before it and let them go first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvreel {

class RecordLock {
 public:
  // Takes the lock on `path` (created when missing) if nobody holds it; nothing when another
  // holder has it, be it another process or another lock object of this one. Other failures
  // throw a Failure naming `device`. Never waits.
  static std::optional<RecordLock> TryExclusive(const std::filesystem::path& path,
                                                const std::string& device);

  // Whether some node stands waiting for the lock on `path` (another process, or a WaitingMark
  // of this one).
  static bool OthersWaiting(const std::filesystem::path& path, const std::string& device);

  // Whether another holder has the lock on `path` right now, found without taking it and
  // without creating the file: nothing when there is no such file. Other failures throw a
  // Failure naming `device`.
  static std::optional<bool> HeldElsewhere(const std::filesystem::path& path,
                                           const std::string& device);

  RecordLock(RecordLock&& other) noexcept;
  RecordLock& operator=(RecordLock&& other) noexcept;
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock();

 private:
  explicit RecordLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A node's place among those waiting for the lock on `path`, held for as long as it lives.
class WaitingMark {
 public:
  static WaitingMark Take(const std::filesystem::path& path, const std::string& device);

  WaitingMark(WaitingMark&& other) noexcept;
  WaitingMark& operator=(WaitingMark&& other) noexcept;
  WaitingMark(const WaitingMark&) = delete;
  WaitingMark& operator=(const WaitingMark&) = delete;
  ~WaitingMark();

 private:
  explicit WaitingMark(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace corvreel
