// The lock that lets several BBS nodes share one game directory: an exclusive record lock on a
// separate lock file (the files it guards are replaced by renames, so they cannot carry the lock
// themselves). The kernel drops the lock when its holder ends, however it ends.
//
// The lock is the file's first byte. Its second byte is where waiting nodes stand: each holds a
// shared lock on it while it waits, so that a node coming to a free lock can see whether others
// were waiting before it and let them go first. The bytes after them are the players' own: a
// node holds one for as long as its player's visit lasts (TryExclusiveByte).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace corvreel {

// An open lock file whose locks last while it is open: closed, and so let go, when it goes.
class HeldFile {
 public:
  explicit HeldFile(int fd) : fd_(fd) {}
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

 private:
  int fd_ = -1;
};

class RecordLock {
 public:
  // Takes the lock on `path` (created when missing) if nobody holds it; nothing when another
  // holder has it, be it another process or another lock object of this one. Other failures
  // throw a Failure naming `device`. Never waits.
  static std::optional<RecordLock> TryExclusive(const std::filesystem::path& path,
                                                const std::string& device);

  // The same for one byte of its own, at `byte` (2 and beyond: the first two are the lock's).
  static std::optional<RecordLock> TryExclusiveByte(const std::filesystem::path& path,
                                                    const std::string& device, off_t byte);

  // Whether some node stands waiting for the lock on `path` (another process, or a WaitingMark
  // of this one).
  static bool OthersWaiting(const std::filesystem::path& path, const std::string& device);

  // Whether another holder has the lock on `path` right now (its first byte), found without
  // taking it and without creating the file: nothing when there is no such file. Other failures
  // throw a Failure naming `device`.
  static std::optional<bool> HeldElsewhere(const std::filesystem::path& path,
                                           const std::string& device);

 private:
  explicit RecordLock(int fd) : file_(fd) {}
  HeldFile file_;
};

// A node's place among those waiting for the lock on `path`, held for as long as it lives.
class WaitingMark {
 public:
  static WaitingMark Take(const std::filesystem::path& path, const std::string& device);

 private:
  explicit WaitingMark(int fd) : file_(fd) {}
  HeldFile file_;
};

}  // namespace corvreel
