// The backup and the lock: many nodes starting at once on a busy disk queue for the player
// file's lock, so the backup made at every start must never keep it through a flush to disk.
//
// This program stands in for the C library's fsync and fdatasync (each call is passed on to the
// kernel), so that a test can see every flush the game makes and whether the player file's lock
// was held by anyone at that moment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/record_lock.h"
#include "records/players.h"
#include "records_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;

// While set: the lock file to look at, and what each flush found.
std::optional<fs::path> watched_lock;
std::vector<std::string> seen_flushes;

// What a flush of `fd` flushed, and whether the lock was held as it began.
void NoteFlush(int fd) {
  if (!watched_lock) return;
  std::error_code error;
  const fs::path flushed = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  const bool folder = fs::equivalent(flushed, watched_lock->parent_path(), error);
  const bool held = RecordLock::HeldElsewhere(*watched_lock, "Player.LCK").value_or(false);
  seen_flushes.push_back(
      (folder ? std::string("the game directory") : flushed.filename().string()) +
      (held ? ", lock held" : ", lock free"));
}

}  // namespace
}  // namespace corvreel

extern "C" int fsync(int fd) {
  corvreel::NoteFlush(fd);
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  corvreel::NoteFlush(fd);
  return static_cast<int>(syscall(SYS_fdatasync, fd));
}

namespace corvreel {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using testing::RecordsTest;
using ::testing::StartsWith;
using testing::WriteFile;

struct BackupFlushTest : RecordsTest {
  BackupFlushTest() { watched_lock = dir / "Player.LCK"; }
  ~BackupFlushTest() override {
    watched_lock.reset();
    seen_flushes.clear();
  }
};

TEST_F(BackupFlushTest, TheBackupsFileAndFolderAreFlushedOnlyOnceTheLockIsLetGo) {
  WritePlayers("12-01-1994\r\nAL,ACE, 9000, 40, 0,12-08-1994,Y\r\n");
  WriteFile(dir / "Player.$BU", "OLD\r\n");
  EnsurePlayerFile(door);
  EXPECT_THAT(seen_flushes, ElementsAre("Player.$BU, lock free", "the game directory, lock free"));
  EXPECT_EQ(testing::ReadFile(dir / "Player.$BU"),
            "12-01-1994\r\nAL,ACE, 9000, 40, 0,12-08-1994,Y\r\n");
}

// A player file made anew is the game's own data: it is flushed before another node may read it.
TEST_F(BackupFlushTest, APlayerFileMadeAnewIsFlushedUnderTheLock) {
  EnsurePlayerFile(door);
  EXPECT_THAT(seen_flushes, ElementsAre(AllOf(StartsWith(".Player.$$$."), EndsWith(", lock held")),
                                        "the game directory, lock held", "Player.$BU, lock free",
                                        "the game directory, lock free"));
}

}  // namespace
}  // namespace corvreel
