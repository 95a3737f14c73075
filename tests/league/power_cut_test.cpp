// The league's writers cut by a power cut at every operation, on the disk model of disk_model.h:
// a send of this board's standings and a sync that keeps one packet and refuses another. Every
// file a cut leaves holds what it held before or after, and the next sync on that state (the
// board's own recovery) keeps the other board's standings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "disk_model.h"
#include "league/league_run.h"
#include "league/standings.h"
#include "league_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::CutState;

std::map<std::string, std::string> FilesOf(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(dir).string()] = testing::ReadFile(entry.path());
    }
  }
  return files;
}

struct LeaguePowerCut : testing::LeagueTest {
  std::map<std::string, std::string> before;
  std::map<std::string, std::set<std::string>> held;  // what each file held at some moment

  std::vector<CutState> CutEverywhere(const std::function<void()>& writer) {
    before = FilesOf(root);
    testing::DiskModel disk(root);
    writer();
    disk.Stop();
    held = disk.Held();
    EXPECT_GT(disk.Operations(), 1u);
    return disk.Cuts();
  }

  // Every file holds what it held at some moment, never a part or an empty file in a whole one's
  // place (hidden temporaries aside). A list the mailer reads (.flo) and LEAGUE.LOG grow by
  // lines: one made new may be left empty, as if its first line had not been added; so may a
  // mailer's lock (.bsy), whose process number is only a hint.
  void ExpectWhole(const CutState& cut) {
    for (const auto& [name, bytes] : cut.files) {
      if (fs::path(name).filename().string().starts_with(".")) continue;
      const auto old = before.find(name);
      const auto seen = held.find(name);
      const bool growing =
          name.ends_with(".flo") || name.ends_with("LEAGUE.LOG") || name.ends_with(".bsy");
      EXPECT_TRUE((old != before.end() && old->second == bytes) ||
                  (seen != held.end() && seen->second.contains(bytes)) ||
                  (growing && bytes.empty() && old == before.end()))
          << "cut before " << cut.before << ": " << name << " holds \"" << bytes << "\"";
    }
  }

  // The cut's state laid out where the board's files are, as the sysop set it up.
  void LayOutCut(const CutState& cut) {
    corvreel::testing::LayOut(cut, root);
    for (const auto& folder : {game, inbound, outbound}) fs::create_directories(folder);
    ::chmod((game / "LEAGUE.KEY").c_str(), 0600);
  }
};

TEST_F(LeaguePowerCut, ASendLeavesEveryFileOldOrNewAndTheNextSendGoes) {
  const league::LeagueConfig config = Config();
  const auto send = [&] {
    return league::SendStandings(game, config, clock, "2026-12",
                                 {{"LUCKY JANE", 25300, 212, "12-10-2026"}}, 2);
  };
  const auto cuts = CutEverywhere([&] { ASSERT_TRUE(send().sent); });
  for (const CutState& cut : cuts) {
    ExpectWhole(cut);
    LayOutCut(cut);
    clock.Advance(1);
    EXPECT_TRUE(send().sent) << "cut before " << cut.before;
  }
}

TEST_F(LeaguePowerCut, ASyncLeavesEveryFileOldOrNewAndTheNextSyncKeepsThePacket) {
  const league::LeagueConfig config = Config();
  const std::string harbour = league::SignedPacket(OtherPacket(5), other_seed);
  Arrive(harbour);
  Arrive("not a packet at all", "0015000100c80000-2.crl");
  const auto cuts = CutEverywhere([&] {
    const league::SyncResult sync = league::SyncLeague(game, config, clock, 0);
    EXPECT_EQ(sync.accepted, 1);
    EXPECT_EQ(sync.bad, 1);
  });
  for (const CutState& cut : cuts) {
    ExpectWhole(cut);
    LayOutCut(cut);
    league::SyncLeague(game, config, clock, 0);
    const auto kept = league::KeptPackets(game, config, "2026-12");
    ASSERT_EQ(kept.size(), 1u) << "cut before " << cut.before;
    EXPECT_EQ(kept[0].sequence, 5u);
  }
}

}  // namespace
}  // namespace corvreel
