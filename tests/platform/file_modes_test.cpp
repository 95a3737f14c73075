// The modes and groups of the files the platform makes and replaces, for a game directory that
// players' accounts of one group share.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "door_fixture.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/record_lock.h"
#include "shared_dir.h"

namespace corvreel {
namespace {

// Five ways the platform makes a file each write into the shared directory, and an empty string
// from Fault is taken to mean the file took the umask and the directory's group; a directory made
// afterwards must come out 02775, the setgid bit over rwxrwxr-x, in the shared group.
TEST(FileModes, EveryFileMadeTakesTheUmaskAndTheSetgidDirectorysGroup) {
  const auto dir = testing::FreshDir("shared");
  const testing::SharedGroupDir shared(dir);
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  } makers[] = {
      {"replaced whole", [](const auto& path) { WriteFileAtomically(path, "X\r\n", "F"); }},
      {"prepared, then installed",
       [](const auto& path) {
         PreparedFile file(path, "X\r\n", "F");
         file.Install();
       }},
      {"made only when missing",
       [](const auto& path) { CreateNewFile(path, "1\n", kNewFileMode, "F"); }},
      {"appended to", [](const auto& path) { AppendLine(path, "1\n", "F"); }},
      {"locked", [](const auto& path) { (void)RecordLock::TryExclusive(path, "F"); }},
  };
  // Each maker gets a file named after itself, so a failure names the maker that caused it.
  for (const auto& maker : makers) {
    const auto path = dir / (std::string(maker.name) + ".txt");
    maker.make(path);
    EXPECT_EQ(shared.Fault(path), "") << maker.name;
  }
  const auto folder = dir / "folder";
  std::filesystem::create_directories(folder);
  // The struct keyword is needed because stat names both the type and the function.
  struct stat about {};
  ASSERT_EQ(::stat(folder.c_str(), &about), 0);
  // Masking with 07777 drops the file-type bits and keeps the permissions with the setuid, setgid
  // and sticky bits.
  EXPECT_EQ(about.st_mode & 07777, 02775u);
  EXPECT_EQ(about.st_gid, shared.group);
}

// A file replaced atomically must come back with the old file's mode, group and owner, not those a
// newly made file would get.
TEST(FileModes, AFileReplacedKeepsItsModeGroupAndOwner) {
  const auto dir = testing::FreshDir("replaced");
  const testing::SharedGroupDir shared(dir);
  const auto path = dir / "Player.$$$";
  testing::WriteFile(path, "OLD\r\n");
  // Another player's file, of another group than the directory's, readable by the group alone.
  const bool root = ::geteuid() == 0;
  // Only root can give a file away, so as root the file gets ids other than the test's own;
  // otherwise it keeps the test's ids, and only the mode and content can differ from a new file.
  const uid_t owner = root ? 4343 : ::geteuid();
  const gid_t group = root ? 4444 : ::getegid();
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  WriteFileAtomically(path, "NEW\r\n", "Player.$$$");

  struct stat about {};
  ASSERT_EQ(::stat(path.c_str(), &about), 0);
  EXPECT_EQ(testing::ReadFile(path), "NEW\r\n");
  // 0640 is checked as it was set, not as the umask or the directory would have made it.
  EXPECT_EQ(about.st_mode & 07777, 0640u);
  EXPECT_EQ(about.st_gid, group);
  EXPECT_EQ(about.st_uid, owner);
}

}  // namespace
}  // namespace corvreel
