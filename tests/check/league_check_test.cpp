// --check's lines for a board that plays in a league: LEAGUE.CFG, the mailer's folders, the key.
#include "check/league_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "check/check_report.h"
#include "league/league_fixture.h"
#include "league/signing.h"

namespace corvreel {
namespace {

using testing::LeagueTest;

// --check's lines for the league, and how many failed.
std::pair<std::string, int> Checked(const std::filesystem::path& game) {
  std::ostringstream out;
  check::Report report(out);
  check::CheckLeague(report, game);
  return {out.str(), report.failures()};
}

TEST_F(LeagueTest, TheCheckLooksAtTheLeagueAndChangesNothing) {
  const auto [ready, failures] = Checked(game);
  EXPECT_EQ(failures, 0) << ready;
  EXPECT_NE(ready.find("ok      LEAGUE.CFG: league \"Corvanta Cup\", this board 21:1/100 "
                       "\"Lighthouse\", 2 members"),
            std::string::npos)
      << ready;
  EXPECT_FALSE(std::filesystem::exists(game / "league")) << "the check made nothing";

  std::filesystem::remove(inbound);
  ::chmod((game / "LEAGUE.KEY").c_str(), 0644);
  const auto [broken, broken_failures] = Checked(game);
  EXPECT_EQ(broken_failures, 2) << broken;
  EXPECT_NE(broken.find("FAILED  league inbound"), std::string::npos);
  EXPECT_NE(broken.find("FAILED  league secret key"), std::string::npos);

  std::filesystem::remove(game / "LEAGUE.CFG");
  EXPECT_EQ(Checked(game), std::make_pair(std::string(), 0)) << "no league: not a word";
}

TEST_F(LeagueTest, TheCheckFindsAKeyThatIsNotTheBoardsOwn) {
  testing::WriteFile(game / "LEAGUE.KEY", league::HexText(other_seed) + "\n");
  const auto [lines, failures] = Checked(game);
  EXPECT_EQ(failures, 1);
  EXPECT_NE(lines.find("not the key whose public half the member list gives"), std::string::npos);
}

}  // namespace
}  // namespace corvreel
