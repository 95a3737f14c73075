// The inbound as strangers may fill it: a member's packet found among thousands of other files
// in one sync, nothing opened that is no ordinary file, and league/bad kept small.
#include "league/inbound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "league/league_run.h"
#include "league/standings.h"
#include "league_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::LeagueTest;
using testing::ReadFile;

// The lines of LEAGUE.LOG.
std::vector<std::string> LogLines(const fs::path& game) {
  std::vector<std::string> lines;
  const std::string log = fs::exists(game / "LEAGUE.LOG") ? ReadFile(game / "LEAGUE.LOG") : "";
  // The loop splits on each newline, so any text after the last newline is dropped. A missing
  // LEAGUE.LOG reads as empty and gives no lines.
  for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(log.substr(at, end - at));
  }
  return lines;
}

// Every file in league/bad is no larger than its bound, and there are no more than the bound.
void BadStaysBounded(const fs::path& game) {
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(game / "league/bad")) {
    ++files;
    // symlink_status judges a link as the link itself, not its target. Only regular files have
    // their size checked; a pipe, folder or link is counted toward the file limit but never sized.
    if (entry.symlink_status().type() == fs::file_type::regular) {
      EXPECT_LE(entry.file_size(), league::kBadKeepBytes) << entry.path();
    }
  }
  EXPECT_LE(files, league::kMaxBadFiles);
}

// The league's names left in the inbound.
std::size_t TaggedLeft(const fs::path& inbound) {
  const std::string tag = league::LeagueTag("Corvanta Cup");
  std::size_t left = 0;
  for (const auto& entry : fs::directory_iterator(inbound)) {
    const std::string name = entry.path().filename().string();
    // The bool adds 1 only for names that carry this league's tag and end in ".crl". Names with
    // the ".aside" suffix fall outside that test.
    left += name.starts_with(tag) && name.ends_with(".crl");
  }
  return left;
}

TEST_F(LeagueTest, OneSyncTakesTheMembersPacketFromAmongTenThousandStrangersFiles) {
  // Junk named to sort before the member's packet: half under strangers' addresses, half under
  // the member's own.
  for (int n = 0; n < 10'000; ++n) {
    // Odd n use the stranger's address and even n use the member's own. Every junk name has "-0"
    // after the address, so "…-0n" sorts before the member's "…-9".
    const std::string board = n % 2 ? "0015000100630000" : "0015000100c80000";
    Arrive("junk " + std::to_string(n), board + "-0" + std::to_string(n) + ".crl");
  }
  Arrive(league::SignedPacket(OtherPacket(9), other_seed), "0015000100c80000-9.crl");

  const league::SyncResult result = league::SyncLeague(game, Config(), clock, 0);
  EXPECT_EQ(result.accepted, 1);
  EXPECT_EQ(result.bad, 10'000);
  EXPECT_EQ(league::KeptPackets(game, Config(), "2026-12").size(), 1u);
  EXPECT_EQ(TaggedLeft(inbound), 0u);
  BadStaysBounded(game);
  const std::vector<std::string> log = LogLines(game);
  ASSERT_EQ(log.size(), 1u) << "one line for the sync, not one a file";
  // Of 10000 refused files, 64 kept plus 9936 removed adds back to 10000. This also checks that
  // one log line holds the whole sync.
  EXPECT_NE(log[0].find("10000 files refused: 64 kept in league/bad (their first 4 KiB); 9936 "
                        "removed unkept"),
            std::string::npos)
      << log[0];
}

TEST_F(LeagueTest, AVisitsSyncTakesTheMembersPacketFirstAndLeavesTheFloodToTheNextSync) {
  for (int n = 0; n < 1000; ++n) Arrive("junk", "0015000100630000-0" + std::to_string(n) + ".crl");
  Arrive(league::SignedPacket(OtherPacket(9), other_seed), "0015000100c80000-9.crl");
  // The trailing true makes this a visit's sync. It handles at most kMaxArrivalsPerVisit arrivals,
  // and the member's packet takes one of those places.
  const league::SyncResult visit = league::SyncLeague(game, Config(), clock, 0, true);
  EXPECT_EQ(visit.accepted, 1);
  // With the member's packet accepted, the visit refuses exactly one fewer than its cap.
  EXPECT_EQ(visit.bad, static_cast<int>(league::kMaxArrivalsPerVisit) - 1);
  // The full sync that follows refuses whatever junk the visit left, so the two bad counts add up
  // to 1000.
  EXPECT_EQ(league::SyncLeague(game, Config(), clock, 0).bad, 1000 - visit.bad);
  EXPECT_EQ(TaggedLeft(inbound), 0u);
}

struct Odd {
  const char* what;
  std::function<void(const fs::path&)> make;  // makes the entry at the path given
  // When false, the entry is a regular file. It is kept in league/bad, cut down to kBadKeepBytes.
  bool into_bad;                              // set aside into league/bad (else kept cut)
};

TEST_F(LeagueTest, WhatIsNoOrdinaryFileIsSetAsideUnopenedAndAHugeFileIsCut) {
  const fs::path secret = root / "secret";
  testing::WriteFile(secret, "the shadow file");
  const Odd odds[] = {
      {"a named pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }, true},
      {"a link to a secret", [&](const fs::path& at) { fs::create_symlink(secret, at); }, true},
      {"a link to a member's good packet",
       [&](const fs::path& at) {
         testing::WriteFile(root / "good", league::SignedPacket(OtherPacket(9), other_seed));
         fs::create_symlink(root / "good", at);
       },
       true},
      {"a folder",
       [](const fs::path& at) {
         fs::create_directories(at);
         testing::WriteFile(at / "inside", "x");
       },
       true},
      {"a file of 100 MB",
       [](const fs::path& at) {
         testing::WriteFile(at, "CORVREEL-LEAGUE 1\n");
         // 100 << 20 is 104857600 bytes. The file opens with a packet header line and is then
         // grown to that size.
         fs::resize_file(at, 100 << 20);
       },
       false},
  };
  // This odd entry has the member's address with sequence 5. The good packet beside it uses
  // sequence 9.
  const std::string name = league::LeagueTag("Corvanta Cup") + "-0015000100c80000-5.crl";
  for (const Odd& odd : odds) {
    SCOPED_TRACE(odd.what);
    // Each case clears league/bad and the log first. Otherwise an earlier case's leftovers would
    // change the counts and the log's last line.
    fs::remove_all(game / "league");
    fs::remove(game / "LEAGUE.LOG");
    odd.make(inbound / name);
    Arrive(league::SignedPacket(OtherPacket(9), other_seed), "0015000100c80000-9.crl");

    const league::SyncResult result = league::SyncLeague(game, Config(), clock, 0);
    EXPECT_EQ(result.accepted, 1);
    EXPECT_EQ(result.bad, 1);
    EXPECT_EQ(TaggedLeft(inbound), 0u);
    // The secret's bytes must be unchanged, even though a link to it was handed to the sync.
    EXPECT_EQ(ReadFile(secret), "the shadow file");
    const fs::path bad = game / "league/bad" / name;
    const fs::file_type type = fs::symlink_status(bad).type();
    if (odd.into_bad) {
      // If the entry were regular here, the link, pipe or folder would have been read and copied
      // rather than moved as it was.
      EXPECT_NE(type, fs::file_type::regular) << "moved as it was, never copied";
      EXPECT_NE(LogLines(game).back().find("1 no ordinary file (set aside unopened)"),
                std::string::npos);
    } else {
      EXPECT_EQ(type, fs::file_type::regular);
      EXPECT_EQ(fs::file_size(bad), league::kBadKeepBytes);
    }
    BadStaysBounded(game);
    // A second sync finds nothing of it: it is told of once.
    EXPECT_EQ(league::SyncLeague(game, Config(), clock, 0).bad, 0);
    // remove_all is used because the set-aside entry may be a folder with files inside.
    fs::remove_all(bad);
  }
}

// league/bad is filled to kMaxBadFiles first. With no room, the pipe is renamed in the inbound
// with ".aside" added, and the junk file is deleted unkept. Both count as bad, giving 2.
TEST_F(LeagueTest, AFullBadFolderLeavesWhatIsNoOrdinaryFileBesideItselfUnderAnotherName) {
  fs::create_directories(game / "league/bad");
  for (std::size_t n = 0; n < league::kMaxBadFiles; ++n) {
    testing::WriteFile(game / "league/bad" / std::to_string(n), "old");
  }
  const std::string name = league::LeagueTag("Corvanta Cup") + "-0015000100c80000-5.crl";
  ASSERT_EQ(::mkfifo((inbound / name).c_str(), 0666), 0);
  Arrive("junk", "0015000100c80000-6.crl");
  EXPECT_EQ(league::SyncLeague(game, Config(), clock, 0).bad, 2);
  EXPECT_EQ(fs::symlink_status(inbound / (name + ".aside")).type(), fs::file_type::fifo);
  EXPECT_EQ(TaggedLeft(inbound), 0u);
  BadStaysBounded(game);
  EXPECT_NE(LogLines(game).back().find("1 removed unkept"), std::string::npos);
}

}  // namespace
}  // namespace corvreel
