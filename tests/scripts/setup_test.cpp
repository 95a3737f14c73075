// corvreel-setup, run as a sysop runs it: a mistake leaves nothing behind, and a rerun gives the
// board's user what an earlier run made.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "door_fixture.h"

namespace corvreel {
namespace {

const std::string kSetup = std::string(CORVREEL_SOURCE_DIR) + "/scripts/corvreel-setup";

// Runs the script with `arguments`; its exit status, and all it printed in `shown`.
int RunSetup(const std::string& arguments, std::string& shown) {
  // Each run writes into a fresh directory, so what the previous run printed never shows up in
  // `shown`.
  const auto out = testing::FreshDir("out") / "shown";
  const int status =
      std::system((kSetup + " " + arguments + " >'" + out.string() + "' 2>&1").c_str());
  shown = testing::ReadFile(out);
  // std::system returns a wait status: a normal exit gives its code, and death by a signal gives
  // -1, which no case expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Setup, AMistakenArgumentIsToldAndNothingIsMade) {
  const auto place = testing::FreshDir("place");
  // A plain file here makes place/file/game a path under a non-directory, which the last case
  // relies on.
  testing::WriteFile(place / "file", "not a folder\n");
  const struct {
    std::string arguments;
    std::string told;
  } cases[] = {
      {"--owner corvreel-no-such-user '" + (place / "game").string() + "'",
       "no such user: corvreel-no-such-user"},
      {"--owner root:corvreel-no-such-group '" + (place / "game").string() + "'",
       "no such group: corvreel-no-such-group"},
      {"--owner :nogroup '" + (place / "game").string() + "'", "--owner needs a user name"},
      {"'" + (place / "file" / "game").string() + "'",
       (place / "file").string() + " is not a directory"},
  };
  for (const auto& c : cases) {
    std::string shown;
    EXPECT_EQ(RunSetup(c.arguments, shown), 1) << c.arguments;
    EXPECT_NE(shown.find("corvreel-setup: " + c.told), std::string::npos) << shown;
    // The first three cases name place/game, so this checks that no case gets far enough to create
    // it before refusing.
    EXPECT_FALSE(std::filesystem::exists(place / "game")) << c.arguments;
  }
}

TEST(Setup, ARerunWithAnOwnerGivesHimWhatAnEarlierRunMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  const auto game = testing::FreshDir("game") / "reels";
  std::string shown;
  ASSERT_EQ(RunSetup("'" + game.string() + "'", shown), 0) << shown;
  // The first run, with no owner, must print the door's `--check --dropfile` line.
  EXPECT_NE(shown.find("--check --dropfile"), std::string::npos) << shown;
  ASSERT_EQ(RunSetup("--owner nobody:nogroup '" + game.string() + "'", shown), 0) << shown;

  const struct passwd* nobody = ::getpwnam("nobody");
  const struct group* nogroup = ::getgrnam("nogroup");
  ASSERT_TRUE(nobody && nogroup);
  // The directory and all five files made by the first run must now belong to nobody:nogroup, so
  // the rerun has to change ownership of what already exists.
  for (const auto& path : {game, game / "FIRST.IMG", game / "NEWS.IMG", game / "CORVREEL.IMG",
                           game / "CORVREEL.INS", game / "CORVREEL.CFG"}) {
    struct stat about {};
    ASSERT_EQ(::stat(path.c_str(), &about), 0) << path;
    EXPECT_EQ(about.st_uid, nobody->pw_uid) << path;
    EXPECT_EQ(about.st_gid, nogroup->gr_gid) << path;
  }
}

}  // namespace
}  // namespace corvreel
