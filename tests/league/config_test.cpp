// LEAGUE.CFG and the board's secret key as the door reads them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "core/league_play.h"
#include "league/league_run.h"
#include "league_fixture.h"

namespace corvreel {
namespace {

using testing::LeagueTest;

TEST_F(LeagueTest, TheConfigurationIsReadWithPathsFromTheGameDirectory) {
  std::string text = ConfigText();
  // "league " is 7 characters, and "LEAGUE  " puts an uppercase keyword and two blanks in its
  // place; the read must still give the same league name.
  text.replace(text.find("league "), 7, "LEAGUE  ");  // keywords in any case, blanks between
  const league::ConfigRead read = league::ParseLeagueConfig(text, game);
  ASSERT_TRUE(read.config) << read.fault;
  EXPECT_EQ(read.config->league, "Corvanta Cup");
  EXPECT_EQ(read.config->address, (league::FtnAddress{21, 1, 100, 0}));
  // The relative "LEAGUE.KEY" of the secret line is resolved against the game directory.
  EXPECT_EQ(read.config->secret, game / "LEAGUE.KEY");
  // No outbound-zone line is given, so the zone comes from the board's own address, 21:1/100.
  EXPECT_EQ(read.config->outbound_zone, 21) << "the board's own zone unless told";
  ASSERT_EQ(read.config->members.size(), 2u);
  EXPECT_EQ(read.config->Self().name, "Lighthouse");
  EXPECT_EQ(read.config->members[1].key, league::PublicKeyOf(other_seed));
}

TEST_F(LeagueTest, AWrongConfigurationSaysWhatAndWhere) {
  const std::string good = ConfigText();
  const std::string key = league::HexText(league::PublicKeyOf(other_seed));
  struct Wrong {
    std::string text;
    const char* fault;
  };
  const auto without = [&](const std::string& line) {
    std::string text = good;
    // This erases from the first occurrence of `line` through the newline that ends it, removing
    // exactly one whole line.
    text.erase(text.find(line), text.find('\n', text.find(line)) + 1 - text.find(line));
    return text;
  };
  const Wrong cases[] = {
      {without("league "), "no league line"},
      {without("address "), "no address line"},
      {without("outbound "), "no outbound line"},
      {without("inbound "), "no inbound line"},
      {without("secret "), "no secret line"},
      {without("member 21:1/100"), "this board's address 21:1/100 is not a member"},
      {good + "address 21/100\n", "line 9: not an address"},
      {good + "member 21:1/300 " + key.substr(2) + " Short\n", "line 9: the member's public key"},
      {good + "member 21:1/200 " + key + " Again\n", "line 9: this member is listed twice"},
      {good + "member 21:1/300 " + key + "\n", "line 9: the member has no name"},
      {good + "outbound-zone zero\n", "line 9: not a zone number"},
      {good + "colour red\n", "line 9: unknown keyword colour"},
      {good + "league\n", "line 9: league has no value"},
      {good + std::string(140000, '#'), "longer than 131072 bytes"},
      {good + "hub 21:1/300\n", "the hub 21:1/300 is not a member"},
      {good + "hub 21:1/100 21:1/900\n", "the hub's member 21:1/900 is not a member"},
      {good + "hub 21:1/100 somewhere\n", "line 9: not an address of a member"},
      {good + "hub 21:1/100\nhub 21:1/200\n", "line 10: a second hub line"},
      {good + "busy-stale 0\n", "line 9: not a number of minutes"},
  };
  for (const Wrong& wrong : cases) {
    const league::ConfigRead read = league::ParseLeagueConfig(wrong.text, game);
    EXPECT_FALSE(read.config) << wrong.fault;
    // Only the start of the fault is compared, so a fault may carry more detail after the expected
    // words.
    EXPECT_EQ(read.fault.substr(0, std::string(wrong.fault).size()), wrong.fault);
  }
}

TEST(BoardName, ANameShowsWholeUpToItsWidthAndIsCutAtAWordBeyondIt) {
  // The names show the rule with a width of 15. "Harbour Lights..." would be 17, so the cut falls
  // back to "Harbour..." (10). A single word that is too long, "Supercalifragilistic", is cut
  // inside the word: 12 letters plus "..." makes 15.
  const std::pair<const char*, const char*> names[] = {
      {"The Lighthouse", "The Lighthouse"},
      {"Fifteen Letters", "Fifteen Letters"},  // the width, exactly
      {"Harbour Lights BBS", "Harbour..."},
      {"The Lighthouse Keepers", "The..."},
      {"Supercalifragilistic", "Supercalifra..."},
      {"A Very Long Board Name", "A Very Long..."},
  };
  for (const auto& [given, shown] : names) {
    EXPECT_EQ(league::BoardName(given), shown) << given;
    EXPECT_LE(league::BoardName(given).size(), league::kBoardNameWidth);
  }
}

TEST_F(LeagueTest, TheSecretKeyIsReadOnlyWhenNobodyElseMayReadIt) {
  EXPECT_EQ(league::ReadSecret(game / "LEAGUE.KEY").seed, own_seed);
  // Any read bit for the group or for others makes the reader refuse the key and report the cause
  // in its fault.
  for (const mode_t open_to_others : {0640, 0604, 0644}) {
    ::chmod((game / "LEAGUE.KEY").c_str(), open_to_others);
    const league::SecretRead read = league::ReadSecret(game / "LEAGUE.KEY");
    EXPECT_FALSE(read.seed);
    EXPECT_NE(read.fault.find("others may read it"), std::string::npos) << read.fault;
  }
  EXPECT_FALSE(league::ReadSecret(game / "NO.KEY").seed);
}

TEST_F(LeagueTest, KeygenMakesAKeyOnlyThisUserMayReadAndNeverReplacesOne) {
  const league::KeygenResult made = league::MakeKeyFile(game / "NEW.KEY");
  ASSERT_EQ(made.fault, "");
  struct stat about {};
  ASSERT_EQ(::stat((game / "NEW.KEY").c_str(), &about), 0);
  EXPECT_EQ(about.st_mode & 0777, 0600u);
  const league::SecretRead read = league::ReadSecret(game / "NEW.KEY");
  ASSERT_TRUE(read.seed);
  EXPECT_EQ(league::HexText(league::PublicKeyOf(*read.seed)), made.public_key);

  // A second call on the same file yields no public key, and the key already on disk stays as it
  // was.
  const league::KeygenResult again = league::MakeKeyFile(game / "NEW.KEY");
  EXPECT_EQ(again.public_key, "");
  EXPECT_EQ(league::ReadSecret(game / "NEW.KEY").seed, read.seed) << "the old key is kept";
}

// The member line --league-keygen prints is whole when LEAGUE.CFG names the board (a key
// retired): only the new key differs from the line there. Without the file, the sysop fills in
// the address and the name.
TEST_F(LeagueTest, KeygenPrintsTheBoardsMemberLineWithItsNameFromTheConfiguration) {
  struct Case {
    bool configured;
    std::string line_start, line_end;
  };
  const Case cases[] = {{true, "member 21:1/100 ", " Lighthouse\n"},
                        {false, "member ZONE:NET/NODE ", " BOARD NAME\n"}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.line_end);
    // The key is removed first because keygen never replaces an existing key file.
    std::filesystem::remove(game / "LEAGUE.KEY");
    if (!each.configured) std::filesystem::remove(game / "LEAGUE.CFG");
    std::ostringstream out, err;
    ASSERT_EQ(RunLeagueCommand(CommandLine::Action::kLeagueKeygen, game, clock, out, err), 0)
        << err.str();
    const std::string printed = out.str();
    // rfind takes the last "member " in the output, the line keygen prints for the board.
    const std::size_t line = printed.rfind("member ");
    ASSERT_NE(line, std::string::npos) << printed;
    EXPECT_EQ(printed.substr(line, each.line_start.size()), each.line_start) << printed;
    EXPECT_TRUE(printed.ends_with(each.line_end)) << printed;
  }
}

}  // namespace
}  // namespace corvreel
