// One wave of a league of 50 boards through one hub, with real binkd on the loopback as
// docs/league.md sets it up: every board sends, every binkd calls the hub at once, and the hub
// syncs from its exec line alone, one sync a session. Heavy (51 mailers), so run on demand:
//
//   build/tests/test_league --gtest_also_run_disabled_tests --gtest_filter='*Wave*'
//
// It prints how long until every board had every other board's packet and how many of the
// hub's syncs left their work to the node already at the league.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "binkd_board.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::MailBoard;

int PacketsIn(const fs::path& folder) {
  int packets = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    packets += entry.path().extension() == ".crl";
  }
  return packets;
}

TEST(LeagueWave, DISABLED_FiftyBoardsThroughOneHubAgreeWithTheExecLineAlone) {
  ASSERT_TRUE(fs::exists(testing::kBinkd)) << "binkd is missing: scripts/deps installs it";
  constexpr int kBoards = 50;
  const fs::path root = testing::FreshDir("wave");
  std::vector<std::unique_ptr<MailBoard>> boards;
  boards.push_back(std::make_unique<MailBoard>(MailBoard{"21:1/1", 200, "Hub", root / "hub"}));
  for (int n = 0; n < kBoards; ++n) {
    boards.push_back(std::make_unique<MailBoard>(
        MailBoard{"21:1/" + std::to_string(100 + n), static_cast<unsigned char>(n),
                  "Board " + std::to_string(n), root / std::to_string(n)}));
  }
  std::vector<const MailBoard*> members;
  for (const auto& board : boards) members.push_back(board.get());
  for (const auto& board : boards) board->LayOut(members, "hub 21:1/1\n");
  for (int n = 1; n <= kBoards; ++n) {
    const std::string send = "cd '" + boards[n]->Game().string() +
                             "' && '" CORVREEL_BINARY "' --league-send >/dev/null 2>&1";
    ASSERT_EQ(std::system(send.c_str()), 0);
  }

  MailBoard& hub = *boards[0];
  const fs::path said = root / "syncs.txt";
  const auto start = std::chrono::steady_clock::now();
  hub.StartMailer({members.begin() + 1, members.end()},
                  "exec \"/bin/sh -c 'cd " + hub.Game().string() +
                      " && " CORVREEL_BINARY " --league-sync >>" + said.string() +
                      " 2>&1'\" *.crl *.CRL\n");
  for (int n = 1; n <= kBoards; ++n) boards[n]->StartMailer({&hub});
  const bool agreed = testing::Within([&] {
    for (int n = 1; n <= kBoards; ++n) {
      if (PacketsIn(boards[n]->Inbound()) < kBoards - 1) return false;
    }
    return true;
  });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const auto& board : boards) board->StopMailer();

  const std::string syncs = testing::ReadFile(said);
  std::cout << "every board had every other's packet after " << seconds
            << " s; hub syncs: " << testing::Count(syncs, "packets taken") << " ran, "
            << testing::Count(syncs, "another node is at the league") << " left it to the node"
            << " at the league\n";
  EXPECT_TRUE(agreed);
  EXPECT_EQ(PacketsIn(hub.Inbound()), 0) << "a packet stranded at the hub";
  EXPECT_EQ(testing::Count(syncs, "corvreel:"), 0) << syncs;
}

}  // namespace
}  // namespace corvreel
