// The backup and the lock: many nodes starting at once on a busy disk queue for the player
// file's lock, so the backup made at every start must never keep it through a flush to disk.
//
// The program's flushes are seen through the disk model's stand-ins for fsync and fdatasync
// (disk_model.h), with whether the player file's lock was held by anyone at each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "disk_model.h"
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

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using testing::RecordsTest;
using ::testing::StartsWith;
using testing::WriteFile;

struct BackupFlushTest : RecordsTest {
  BackupFlushTest() {
    watched_lock = dir / "Player.LCK";
    testing::ObserveFlushes(NoteFlush);
  }
  ~BackupFlushTest() override {
    testing::ObserveFlushes(nullptr);
    watched_lock.reset();
    seen_flushes.clear();
  }
};

// The backup's bytes are flushed before its rename (beside its place), its folder after.
TEST_F(BackupFlushTest, TheBackupsFileAndFolderAreFlushedOnlyOnceTheLockIsLetGo) {
  WritePlayers("12-01-1994\r\nAL,ACE, 9000, 40, 0,12-08-1994,Y\r\n");
  WriteFile(dir / "Player.$BU", "OLD\r\n");
  EnsurePlayerFile(door);
  EXPECT_THAT(seen_flushes, ElementsAre(AllOf(StartsWith(".Player.$BU."), EndsWith(", lock free")),
                                        "the game directory, lock free"));
  EXPECT_EQ(testing::ReadFile(dir / "Player.$BU"),
            "12-01-1994\r\nAL,ACE, 9000, 40, 0,12-08-1994,Y\r\n");
}

// A player file made anew is the game's own data: it is flushed before another node may read it.
TEST_F(BackupFlushTest, APlayerFileMadeAnewIsFlushedUnderTheLock) {
  EnsurePlayerFile(door);
  EXPECT_THAT(seen_flushes, ElementsAre(AllOf(StartsWith(".Player.$$$."), EndsWith(", lock held")),
                                        "the game directory, lock held",
                                        AllOf(StartsWith(".Player.$BU."), EndsWith(", lock free")),
                                        "the game directory, lock free"));
}

// While this node's backup is flushed with the lock free, another caller's save changes the
// player file and a third node starts and backs it up: this node's older copy must not replace
// the third's, so Player.$BU keeps the player file as the latest start found it.
TEST_F(BackupFlushTest, AnOlderCopyNeverReplacesTheBackupOfALaterStart) {
  WritePlayers(testing::kThreePlayers);
  bool meddled = false;
  testing::ObserveFlushes([&](int fd) {
    std::error_code error;
    const fs::path flushed = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    if (meddled || !flushed.filename().string().starts_with(".Player.$BU.")) return;
    meddled = true;
    testing::Node saver(dir, "BO");
    ASSERT_TRUE(LoadPlayers(saver.door, saver.players));
    saver.state.Cash = 12345;
    SavePlayers(saver.door, saver.players);
    testing::Node later(dir, "AL");
    EnsurePlayerFile(later.door);
  });
  EnsurePlayerFile(door);
  ASSERT_TRUE(meddled);
  EXPECT_EQ(testing::ReadFile(dir / "Player.$BU"), PlayersFile());
  EXPECT_NE(PlayersFile(), testing::kThreePlayers);
}

}  // namespace
}  // namespace corvreel

namespace corvreel {
namespace {

// Another node's backup, prepared beside its place without the lock, is not swept away by a node
// that takes the lock meanwhile; one a killed writer left long ago is.
TEST_F(RecordsTest, ABackupBeingPreparedIsNotSweptButALeftOverOneIs) {
  WritePlayers(testing::kThreePlayers);
  const fs::path fresh = dir / ".Player.$BU.aB3dE9";
  const fs::path stale = dir / ".Player.$BU.Zz0000";
  WriteFile(fresh, "being written");
  WriteFile(stale, "left by a killed node");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(2));
  ASSERT_TRUE(LoadPlayers(door, players));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
}  // namespace corvreel
