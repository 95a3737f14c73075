/*
 * Tests parsing lines in the kernel's mountinfo format into entries, naming the options that keep
 * file locks on this machine only, picking the mount of a device that holds a path, and probing a
 * record lock. The NFS v3, NFS v4 and CIFS lines are fixed strings shaped like real ones.
 * FindMount is given a whole listing as one newline-separated string, so no real mount table is
 * read.
 */
#include "platform/mount_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door_fixture.h"
#include "platform/record_lock.h"

namespace corvreel {
namespace {

using Options = std::vector<std::string>;

// Mount lines as Linux lists them for the common ways of mounting a shared game directory.
constexpr std::string_view kNfs3NoLock =
    "45 28 0:42 / /srv/bbs rw,relatime shared:30 - nfs files:/export/bbs rw,vers=3,rsize=1048576,"
    "wsize=1048576,namlen=255,hard,nolock,proto=tcp,timeo=600,retrans=2,sec=sys,mountaddr=10.0.0.5,"
    "mountvers=3,mountport=20048,mountproto=udp,local_lock=all,addr=10.0.0.5";
// local_lock=flock keeps only flock() locks local, so no option is named for this line.
constexpr std::string_view kNfs3Flock =
    "46 28 0:43 / /srv/bbs3 rw,relatime - nfs files:/export/bbs rw,vers=3,hard,proto=tcp,"
    "local_lock=flock,addr=10.0.0.5";
constexpr std::string_view kNfs4 =
    "47 28 0:44 / /srv/bbs4 rw,relatime shared:31 - nfs4 files:/bbs rw,vers=4.2,rsize=1048576,"
    "wsize=1048576,namlen=255,hard,proto=tcp,timeo=600,retrans=2,sec=sys,clientaddr=10.0.0.7,"
    "local_lock=none,addr=10.0.0.5";
// The mount point holds an octal-escaped blank, and nobrl is the option expected to be named for
// this line.
constexpr std::string_view kCifsNoBrl =
    "48 28 0:45 / /mnt/nas\\040bbs rw,relatime - cifs //nas/bbs rw,vers=3.1.1,cache=strict,"
    "username=bbs,uid=1000,noforceuid,gid=1000,noforcegid,addr=10.0.0.2,file_mode=0755,"
    "dir_mode=0755,soft,nounix,serverino,mapposix,nobrl,rsize=4194304,wsize=4194304";

// Fields before the " - " separator are ID, parent, major:minor, root, mount point, mount options
// and any optional fields. After it come type, source and super-block options.
TEST(MountInfo, ALineGivesItsDeviceMountPointTypeSourceAndOptions) {
  const auto entry = ParseMountInfoLine(kCifsNoBrl);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->major, 0u);
  EXPECT_EQ(entry->minor, 45u);
  EXPECT_EQ(entry->root, "/");
  EXPECT_EQ(entry->mount_point, "/mnt/nas bbs");  // \040 is a blank
  EXPECT_EQ(entry->mount_options, "rw,relatime");
  EXPECT_EQ(entry->fs_type, "cifs");
  EXPECT_EQ(entry->source, "//nas/bbs");
  // Only a prefix is checked, since the super-block options run long.
  EXPECT_TRUE(entry->super_options.starts_with("rw,vers=3.1.1,"));

  // The optional "shared:31" field must be skipped for type and source to land right.
  const auto tagged = ParseMountInfoLine(kNfs4);  // an optional field before the "-"
  ASSERT_TRUE(tagged);
  EXPECT_EQ(tagged->fs_type, "nfs4");
  EXPECT_EQ(tagged->source, "files:/bbs");
}

// Each rejected line lacks one required piece. In order: empty, one word, no separator, a device
// number without a colon, a non-numeric ID, nothing after the separator, and a minor number with a
// letter.
TEST(MountInfo, WhatIsNoMountLineGivesNothing) {
  for (const std::string_view line :
       {"", "garbage", "45 28 0:42 / /srv rw,relatime nfs files:/x rw",  // no "-"
        "45 28 042 / /srv rw - nfs files:/x rw", "x 28 0:42 / /srv rw - nfs files:/x rw",
        "45 28 0:42 / /srv rw shared:1 -", "45 28 0:4x / /srv rw - nfs a b"}) {
    EXPECT_FALSE(ParseMountInfoLine(line)) << line;
  }
}

// Both the mount's options and the super-block's options are searched, and each name is reported
// once. local_lock=none and flock name nothing.
TEST(MountInfo, OptionsThatKeepLocksOnThisMachineAreNamed) {
  struct {
    std::string_view line;
    Options local;
  } cases[] = {
      {kNfs3NoLock, {"nolock", "local_lock=all"}},
      // flock() locks kept local leave the door's POSIX record locks shared.
      {kNfs3Flock, {}},
      {"1 2 0:9 / /x rw - nfs a:/b rw,vers=3,local_lock=posix", {"local_lock=posix"}},
      {kNfs4, {}},
      {kCifsNoBrl, {"nobrl"}},
      // The same option among the mount's own options and the super-block's counts once.
      {"1 2 0:9 / /x rw,nolock - nfs a:/b rw,nolock,local_lock=none", {"nolock"}},
      // Only whole options count.
      {"1 2 0:9 / /x rw - nfs a:/b rw,nolockd,xlocal_lock=all,local_lock=all,local_lock=allx",
       {"local_lock=all"}},
  };
  for (const auto& c : cases) {
    const auto entry = ParseMountInfoLine(c.line);
    ASSERT_TRUE(entry) << c.line;
    EXPECT_EQ(LocalOnlyLockOptions(*entry), c.local) << c.line;
  }
}

// Among the mounts of device major:minor, the one whose mount point holds the path by whole
// components wins, and the deepest one wins. For example, "/home/bbs/games/deep/reels" is held by
// both 61 and 62, and 62 is chosen.
TEST(MountInfo, TheMountOfADeviceThatHoldsThePathIsFound) {
  const std::string list =
      "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "60 22 0:42 / /srv rw - nfs files:/export rw,vers=3,local_lock=none\n"
      "61 22 0:42 /bbs /home/bbs/games rw - nfs files:/export rw,vers=3,local_lock=none\n"
      "62 61 0:42 /bbs/deep /home/bbs/games/deep rw - nfs files:/export rw,vers=3\n"
      "63 22 0:50 / /home/bbs/games/other rw - nfs other:/x rw,nolock\n";
  struct {
    unsigned minor;
    std::string_view path;
    std::string_view mount_point;  // empty for none
  } cases[] = {
      {42, "/home/bbs/games/reels", "/home/bbs/games"},
      {42, "/home/bbs/games/deep/reels", "/home/bbs/games/deep"},
      {42, "/srv/bbs", "/srv"},
      {42, "/home/bbs/gamesx", "/srv"},  // no mount of the device holds it: the first one found
      {50, "/home/bbs/games/other", "/home/bbs/games/other"},
      {51, "/home/bbs/games/reels", ""},
  };
  for (const auto& c : cases) {
    // Every listed NFS device here has major 0, so only the minor varies.
    const auto found = FindMount(list, 0, c.minor, c.path);
    EXPECT_EQ(found ? found->mount_point : "", c.mount_point) << c.path;
  }
}

TEST(RecordLockTest, TheLockIsTestedWithoutTakingItOrMakingTheFile) {
  const auto dir = testing::FreshDir("lock");
  const auto path = dir / "Player.LCK";
  // On a missing file the probe gives an empty answer, not false, and creates nothing.
  EXPECT_FALSE(RecordLock::HeldElsewhere(path, "Player.LCK"));
  EXPECT_FALSE(std::filesystem::exists(path));
  {
    auto holder = RecordLock::TryExclusive(path, "Player.LCK");
    ASSERT_TRUE(holder);
    // The probe reports the lock as held even from the same process that holds it.
    EXPECT_EQ(RecordLock::HeldElsewhere(path, "Player.LCK"), std::optional<bool>(true));
    // Testing it did not drop it: a second holder is still refused.
    EXPECT_FALSE(RecordLock::TryExclusive(path, "Player.LCK"));
  }
  // Once the holder is gone the file still exists, so the probe answers false instead of giving no
  // answer.
  EXPECT_EQ(RecordLock::HeldElsewhere(path, "Player.LCK"), std::optional<bool>(false));
  EXPECT_TRUE(RecordLock::TryExclusive(path, "Player.LCK"));
}

}  // namespace
}  // namespace corvreel
