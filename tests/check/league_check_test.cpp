// --check's lines for a board that plays in a league: LEAGUE.CFG, the mailer's folders, the key.
#include "check/league_check.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <chrono>
#include <sstream>
#include <string>

#include "check/check_report.h"
#include "league/league_fixture.h"
#include "league/league_run.h"
#include "league/signing.h"

namespace corvreel {
namespace {

using testing::LeagueTest;

// --check's lines for the league, and how many failed.
std::pair<std::string, int> Checked(const std::filesystem::path& game, Clock& clock) {
  // CheckLeague writes its lines to a Report over this string stream; the failure count is read
  // from the report after it returns.
  std::ostringstream out;
  check::Report report(out);
  check::CheckLeague(report, game, clock);
  return {out.str(), report.failures()};
}

// The fixture's board is set up to pass; the same game directory is then spoiled twice over.
TEST_F(LeagueTest, TheCheckLooksAtTheLeagueAndChangesNothing) {
  const auto [ready, failures] = Checked(game, clock);
  EXPECT_EQ(failures, 0) << ready;
  EXPECT_NE(ready.find("ok      LEAGUE.CFG: league \"Corvanta Cup\", this board 21:1/100 "
                       "\"Lighthouse\", 2 members"),
            std::string::npos)
      << ready;
  // The check reads the league setup but must not create the league folder, which the door makes
  // on a visit.
  EXPECT_FALSE(std::filesystem::exists(game / "league")) << "the check made nothing";

  std::filesystem::remove(inbound);
  ::chmod((game / "LEAGUE.KEY").c_str(), 0644);
  // Removing the inbound folder and making the key readable by group and others give exactly two
  // FAILED lines, one for each.
  const auto [broken, broken_failures] = Checked(game, clock);
  EXPECT_EQ(broken_failures, 2) << broken;
  EXPECT_NE(broken.find("FAILED  league inbound"), std::string::npos);
  EXPECT_NE(broken.find("FAILED  league secret key"), std::string::npos);

  std::filesystem::remove(game / "LEAGUE.CFG");
  // With no LEAGUE.CFG, the league check prints nothing and fails nothing, so boards outside a
  // league see no league lines.
  EXPECT_EQ(Checked(game, clock), std::make_pair(std::string(), 0)) << "no league: not a word";
}

// A route line: the check says how many members it reaches, and refuses one that loops.
TEST_F(LeagueTest, TheCheckTellsOfEachRouteAndRefusesOneThatLoops) {
  struct Case {
    const char* line;
    const char* said;
    int failures;
  };
  const Case cases[] = {
      {"route 21:1/200 21:1/*\n",
       "FAILED  LEAGUE.CFG: the route through 21:1/200 covers this board", 1},
      {"route 21:1/100 21:1/200\n", "FAILED  LEAGUE.CFG: a route through this board itself loops",
       1},
      {"route 21:1/200 21:2/*\n", "ok      league route 21:1/200: 0 members reached through it", 0},
  };
  for (const Case& each : cases) {
    // Each route line is appended to the fixture's configuration; this board is 21:1/100.
    testing::WriteFile(game / "LEAGUE.CFG", ConfigText() + each.line);
    const auto [lines, failures] = Checked(game, clock);
    EXPECT_EQ(failures, each.failures) << lines;
    EXPECT_NE(lines.find(each.said), std::string::npos) << lines;
  }
}

TEST_F(LeagueTest, TheCheckFindsAKeyThatIsNotTheBoardsOwn) {
  // A well-formed key from another seed, so the check must compare it against the member list's
  // public key and not just its format.
  testing::WriteFile(game / "LEAGUE.KEY", league::HexText(other_seed) + "\n");
  const auto [lines, failures] = Checked(game, clock);
  EXPECT_EQ(failures, 1);
  EXPECT_NE(lines.find("not the key whose public half the member list gives"), std::string::npos);
}

TEST_F(LeagueTest, TheCheckWarnsWhenTheMailersAccountCouldNotWriteWhatTheDoorMakes) {
  struct Account {
    const char* what;
    std::string line;  // added to LEAGUE.CFG
    bool shared;       // umask 002, game directory and outbound setgid of nobody's group
    bool outside;      // league/out/<member> made 0755 beforehand
    const char* said;
  };
  const Account accounts[] = {
      {"the door's own user", "", false, false,
       "ok      league mailer account \"root\": the door's"},
      {"an unknown user", "mailer-user nosuchmailer\n", false, false,
       "warning league mailer account \"nosuchmailer\": no such user"},
      {"another user, umask 022", "mailer-user nobody\n", false, false,
       "warning league mailer account \"nobody\" could not write the .flo files the door makes "
       "in the outbound (mode 0644"},
      {"another user of the group, umask 002", "mailer-user nobody\n", true, false,
       "ok      league mailer account \"nobody\": may change the .flo files"},
      {"a folder made before under umask 022", "mailer-user nobody\n", true, true,
       "could not write league/out/0015000100c80000 (mode 0755"},
  };
  // Changing a folder's group to 65534 needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "giving folders to another group takes root";
  for (const Account& account : accounts) {
    SCOPED_TRACE(account.what);
    // Removed before each case, so a folder left by an earlier case cannot change what this one
    // reports.
    std::filesystem::remove_all(game / "league");
    testing::WriteFile(game / "LEAGUE.CFG", ConfigText() + account.line);
    // The check judges by the umask in force: new files start from 0666, so 022 gives 0644, which
    // another user cannot write, while 002 gives 0664, writable by the group.
    const mode_t old_mask = ::umask(account.shared ? 002 : 022);
    for (const auto& dir : {game, outbound}) {
      // With umask 002, both folders are given group 65534 and the setgid bit (02775), so new
      // files share that group.
      ASSERT_EQ(::chown(dir.c_str(), -1, account.shared ? 65534 : 0), 0);
      ASSERT_EQ(::chmod(dir.c_str(), account.shared ? 02775 : 0755), 0);
    }
    if (account.outside) {
      // Made 0755 explicitly, since under umask 002 the folder would be created 0775 and the
      // warning would not appear.
      std::filesystem::create_directories(game / "league/out/0015000100c80000");
      ::chmod((game / "league/out/0015000100c80000").c_str(), 0755);
    }
    const auto [lines, failures] = Checked(game, clock);
    ::umask(old_mask);
    EXPECT_NE(lines.find(account.said), std::string::npos) << lines;
    // Each case ends in an ok or a warning line, never a failure.
    EXPECT_EQ(failures, 0) << lines;
  }
}

// Whose account the door runs as is the platform's to say, as the mailer's lock files' holders.
TEST_F(LeagueTest, TheDoorsUserIsTheOneThePlatformNames) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  testing::WriteFile(game / "LEAGUE.CFG", ConfigText() + "mailer-user nobody\n");
  // The fake process table says the door runs as nobody. The check is expected to name nobody as
  // "the door's own user" from this table, whatever the test's real user is.
  fake::FakeProcesses processes;
  processes.user = nobody->pw_uid;
  const UsingProcesses using_them(processes);
  EXPECT_NE(Checked(game, clock)
                .first.find("ok      league mailer account \"nobody\": the door's "
                            "own user"),
            std::string::npos);
}

TEST_F(LeagueTest, TheCheckSaysHowManyPacketsWaitAndForHowLong) {
  EXPECT_NE(
      Checked(game, clock).first.find("ok      league packets waiting for the mailer's lock: none"),
      std::string::npos);
  // A .bsy file in the outbound marks the mailer's lock as taken, so the standings sent next are
  // left waiting in pending.
  testing::WriteFile(outbound / "000100c8.bsy", "1\n");
  const league::LeagueConfig config = Config();
  league::SendStandings(game, config, clock, "2026-12", {}, 2);
  const std::filesystem::path waiting =
      *std::filesystem::directory_iterator(game / "league/pending/0015000100c80000");
  // Half a minute past 2 hours 5 minutes by the clock the check is given.
  const std::chrono::sys_seconds now{std::chrono::seconds(clock.WallSeconds())};
  // The packet's time is set 2 hours 5 minutes 30 seconds before the clock the check is given, and
  // the message drops the 30 seconds: "2 hours 5 minutes".
  std::filesystem::last_write_time(
      waiting, std::chrono::file_clock::from_sys(now - std::chrono::minutes(125) -
                                                 std::chrono::seconds(30)));
  const std::string lines = Checked(game, clock).first;
  EXPECT_NE(lines.find("warning league packets waiting for the mailer's lock: 1, the oldest for 2 "
                       "hours 5 minutes"),
            std::string::npos)
      << lines;
}

}  // namespace
}  // namespace corvreel
