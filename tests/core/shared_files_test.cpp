// The game directory shared by players' accounts of one group: every file the door makes there
// is the group's to read and write, whoever made it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "shared_dir.h"
#include "visit_fixture.h"

namespace corvreel {
namespace {

using testing::Answer;
using testing::Config;
using testing::VisitRig;
namespace prompt = testing::prompt;

// A new player's local visit: one spin of $100, then Q.
void NewPlayerQuits(VisitRig& rig, const std::string& name) {
  rig.machine.keyboard.lines = {name};
  rig.person.local = true;
  rig.person.Answers({
      {prompt::kSound, "\r"},
      {prompt::kNews, "\r"},
      {prompt::kMusic, "N"},
      {prompt::kSoundTest, "N"},
      {prompt::kBellTest, "N"},
      {prompt::kAlias, "ace\r"},
      {prompt::kBank, "400\r"},
      {prompt::kMenu, "B"},
      {"", "100\r"},
      {prompt::kMenu, "\r"},
      {prompt::kMenu, "Q"},
      {prompt::kLastMonth, "N"},
  });
  EXPECT_EQ(rig.Run("/L"), 0);
}

TEST(SharedFiles, UnderUmask002InASetgidDirectoryEveryFileTheDoorMakesIsTheGroups) {
  const auto dir = testing::FreshDir("game");
  const testing::SharedGroupDir shared(dir);
  testing::WriteFile(dir / "CORVREEL.CFG", Config().Text());

  // A first visit makes the player file, its copy, its lock and the boards.
  {
    VisitRig rig(VisitRig::InDir{dir});
    NewPlayerQuits(rig, "jane doe");
  }
  // The file was started in this month a year ago: the next start rolls it over.
  {
    std::string players = testing::ReadFile(dir / "Player.$$$");
    players.replace(0, 10, "12-03-1993");
    std::ofstream(dir / "Player.$$$", std::ios::binary | std::ios::in) << players;
  }
  {
    VisitRig rig(VisitRig::InDir{dir});
    NewPlayerQuits(rig, "john roe");
  }
  // A start that fails writes the error log.
  {
    VisitRig rig(VisitRig::InDir{dir});
    EXPECT_EQ(rig.Run(""), 2);  // no DOOR.SYS
  }

  // Every file but the sysop's screens and configuration is the door's.
  const std::set<std::string> laid_out = {"FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG", "CORVREEL.INS",
                                          "CORVREEL.CFG"};
  std::set<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (laid_out.count(entry.path().filename().string())) continue;
    made.insert(entry.path().filename().string());
    EXPECT_EQ(shared.Fault(entry.path()), "");
  }
  for (const char* name : {"Player.$$$", "Player.$BU", "Player.LCK", "BLTG.", "BLT.", "player.LMO",
                           "BLTG.LMO", "Dorerror.dat"}) {
    EXPECT_TRUE(made.count(name)) << name << " was not made";
  }
}

}  // namespace
}  // namespace corvreel
