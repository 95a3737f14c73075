// Power cuts at every operation of the player file's writers, on the disk model of disk_model.h:
// each state a cut may leave is laid out in a game directory of its own and a node starts there
// as the door starts, and what the files then hold is judged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "disk_model.h"
#include "errors/error_log.h"
#include "records/players.h"
#include "records_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::CutState;
using testing::DiskModel;
using testing::Node;
using testing::RecordsTest;
using testing::WriteFile;

// The ordinary files of a game directory, by name, as a cut's state lists them.
std::map<std::string, std::string> FilesOf(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(dir).string()] = testing::ReadFile(entry.path());
    }
  }
  return files;
}

// The door's own start on the player file, up to the caller's record: the files made sure of
// (a killed writer's temporaries swept under the lock), backed up, and the month test.
void StartNode(Node& node) {
  RefuseWhatIsNoPlayerFile(node.door);
  EnsurePlayerFile(node.door);
  MonthlyRollover(node.door, node.players);
}

struct PowerCutTest : RecordsTest {
  fs::path cut_dir = testing::FreshDir("cut");
  std::map<std::string, std::string> before;  // the files as the writer found them
  std::map<std::string, std::string> after;   // and as it left them

  // Runs `writer` watched by the disk model: every state a cut may leave, at least one a cut.
  std::vector<CutState> CutEverywhere(const std::function<void()>& writer) {
    before = FilesOf(dir);
    DiskModel disk(dir);
    writer();
    disk.Stop();
    after = FilesOf(dir);
    std::vector<CutState> cuts = disk.Cuts();
    EXPECT_GT(disk.Operations(), 1u);
    return cuts;
  }

  // Every file a cut left under a name of its own holds what it held before the writer ran or
  // after: never a part, never an empty file in a whole one's place.
  void ExpectOldOrNew(const CutState& cut) {
    for (const auto& [name, bytes] : cut.files) {
      if (name.starts_with(".") || name.find("/.") != std::string::npos) continue;
      const auto old = before.find(name);
      const auto now = after.find(name);
      const bool whole = (old != before.end() && old->second == bytes) ||
                         (now != after.end() && now->second == bytes);
      EXPECT_TRUE(whole) << "cut before " << cut.before << ": " << name << " holds \"" << bytes
                         << "\"";
    }
  }

  // Lays the cut's state out and starts a node there as the door starts.
  std::map<std::string, std::string> StartAfter(const CutState& cut, const std::string& name) {
    testing::LayOut(cut, cut_dir);
    Node node(cut_dir, name);
    StartNode(node);
    return FilesOf(cut_dir);
  }
};

// A save at the end of a visit: the player file and both boards old or new at every cut, and the
// next start finds the player file it left, whole.
TEST_F(PowerCutTest, ASaveLeavesEveryFileOldOrNew) {
  WritePlayers(testing::kThreePlayers);
  ASSERT_TRUE(LoadPlayers(door, players));
  SavePlayers(door, players);  // the boards there before
  state.Cash = 25000;
  state.SpinsTotal = 300;
  for (const CutState& cut : CutEverywhere([&] { SavePlayers(door, players); })) {
    ExpectOldOrNew(cut);
    const auto started = StartAfter(cut, "AL");
    const std::string players_file = started.at("Player.$$$");
    EXPECT_TRUE(players_file == before.at("Player.$$$") || players_file == after.at("Player.$$$"))
        << "cut before " << cut.before;
  }
}

// The backup at every start: Player.$BU holds the player file as a visit found it, old or new,
// never an empty file (its bytes are flushed before it is renamed into place).
TEST_F(PowerCutTest, TheBackupAtAStartIsOldOrNew) {
  WritePlayers(testing::kThreePlayers);
  WriteFile(dir / "Player.$BU", "12-01-1994\r\n");
  for (const CutState& cut : CutEverywhere([&] { EnsurePlayerFile(door); })) {
    ExpectOldOrNew(cut);
    EXPECT_TRUE(cut.files.contains("Player.$BU")) << "cut before " << cut.before;
  }
}

// A new caller's seat taken at the first load: the player file old or new at every cut, and the
// next start finds it whole.
TEST_F(PowerCutTest, ANewCallersSeatLeavesThePlayerFileOldOrNew) {
  WritePlayers(testing::kThreePlayers);
  state.UserName = "NEW CALLER";
  for (const CutState& cut : CutEverywhere([&] { ASSERT_TRUE(LoadPlayers(door, players)); })) {
    ExpectOldOrNew(cut);
    const auto started = StartAfter(cut, "AL");
    const std::string players_file = started.at("Player.$$$");
    EXPECT_TRUE(players_file == before.at("Player.$$$") || players_file == after.at("Player.$$$"))
        << "cut before " << cut.before;
  }
}

// The month's turn cut anywhere: the next start finishes or redoes it, so that the new month's
// file, last month's players, last month's board and this month's boards are those of a turn
// never cut.
TEST_F(PowerCutTest, TheMonthsTurnIsWholeAfterACutAnywhere) {
  WritePlayers(
      "11-02-1994\r\n"
      "AL,ACE, 9000, 40, 0,11-28-1994,Y\r\n"
      "BO,BO, 700, 5, 5,11-30-1994,N\r\n");
  WriteFile(dir / "player.LMO", "10-01-1994\r\nOLD,OLD, 5, 1, 1,10-02-1994,N\r\n");
  WriteFile(dir / "BLTG.LMO", "October's board");
  WriteFile(dir / "BLTG.", "November's board");
  WriteFile(dir / "BLT.", "November's board as text");
  const auto cuts = CutEverywhere([&] { MonthlyRollover(door, players); });
  ASSERT_EQ(after.at("Player.$$$"), std::string(testing::kToday) + "\r\n");
  for (const CutState& cut : cuts) {
    const auto started = StartAfter(cut, "AL");
    for (const char* name : {"Player.$$$", "player.LMO", "BLTG.LMO", "BLTG.", "BLT."}) {
      EXPECT_EQ(started.count(name) ? started.at(name) : "(none)", after.at(name))
          << "cut before " << cut.before << ": " << name;
    }
  }
}

// A report written after the save of a caller who hung up is on the disk before the door ends:
// no cut after the end loses it while the save it tells of stands.
TEST_F(PowerCutTest, AReportIsOnTheDiskWhenTheDoorEnds) {
  WritePlayers(testing::kThreePlayers);
  ASSERT_TRUE(LoadPlayers(door, players));
  state.Cash = 25000;
  const auto cuts = CutEverywhere([&] {
    SaveAfterHangUp(door, players);
    WriteErrorLog(door, {70, 1, 1, "Player.$$$", "the lock was held", "records/players.cpp:1"}, "");
  });
  ASSERT_FALSE(cuts.empty());
  const std::string report = after.at("Dorerror.dat");
  for (const CutState& cut : cuts) {
    if (cut.before != "the end") continue;
    EXPECT_EQ(cut.files.count("Dorerror.dat") ? cut.files.at("Dorerror.dat") : "(none)", report);
    EXPECT_EQ(cut.files.at("Player.$$$"), after.at("Player.$$$"));
  }
}

}  // namespace
}  // namespace corvreel
