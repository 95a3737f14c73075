// league.html and scoreboard.html as a browser gets them: valid HTML5 for a phone as for a desk,
// whole board names, when the page was made and for which month, last month's standings, and
// nothing from outside that is markup.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "league/inbound.h"
#include "league/league_run.h"
#include "league_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::LeagueTest;
using testing::ReadFile;

constexpr const char* kTidy = "/usr/bin/tidy";

// What the validator says of a page: its exit status and its messages (0 and none: valid, with
// not even a warning).
std::pair<int, std::string> Tidy(const fs::path& page) {
  const fs::path said = page.parent_path() / "tidy.out";
  const int status =
      std::system(("tidy -q -e '" + page.string() + "' >'" + said.string() + "' 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(said)};
}

// The time zone the tests run in, for one test.
class Zone {
 public:
  explicit Zone(const char* zone) {
    if (const char* now = std::getenv("TZ")) before_ = now;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~Zone() {
    if (before_) {
      ::setenv("TZ", before_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> before_;
};

TEST(LeaguePages, TheLocalClockIsToldInUtc) {
  struct Case {
    const char* zone;
    const char* date;
    const char* time;
    const char* utc;  // worked out by hand from the zone's offset
  };
  const Case cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", "12-10-2026", "10:00:00", "2026-12-10T15:00:00Z"},
      {"EST5EDT,M3.2.0,M11.1.0", "07-01-2026", "10:00:00", "2026-07-01T14:00:00Z"},  // summer
      {"<+10>-10", "01-01-2027", "05:30:00", "2026-12-31T19:30:00Z"},  // its new year, not UTC's
      {"UTC0", "12-31-2026", "23:59:59", "2026-12-31T23:59:59Z"},
      {"UTC0", "", "10:00:00", ""},
  };
  for (const Case& c : cases) {
    const Zone zone(c.zone);
    EXPECT_EQ(league::UtcStamp(c.date, c.time), c.utc) << c.zone << " " << c.date << " " << c.time;
  }
}

TEST_F(LeagueTest, TheLeaguePageIsValidHtmlWithWholeNamesTheMonthsAndWhenItWasMade) {
  ASSERT_TRUE(fs::exists(kTidy)) << "tidy is missing: scripts/deps installs it";
  const Zone zone("EST5");
  std::string text =
      testing::Replaced(ConfigText(), " Harbour\n", " Saltmarsh Harbour Lights BBS\n");
  text = testing::Replaced(text, "league Corvanta Cup", "league Corvanta <Cup> & Co");
  const league::LeagueConfig config = *league::ParseLeagueConfig(text, game).config;
  const auto arrive = [&](const char* month, std::uint64_t sequence, const char* alias) {
    const league::Packet packet{
        config.league, {21, 1, 200, 0}, month, sequence, {{alias, 90000, 10}}};
    testing::WriteFile(inbound / league::PacketFileName(config.league, packet.board, sequence),
                       league::SignedPacket(packet, other_seed));
  };

  // November's standings, then December's: the page shows both months.
  clock.SetDate("11-20-2026");
  arrive("2026-11", 5, "NOVEMBER <b>ELLE</b>");
  ASSERT_EQ(league::SyncLeague(game, config, clock, 0).accepted, 1);
  clock.SetDate("12-10-2026");
  arrive("2026-12", 6, "DEC & 'Q' <R>");
  ASSERT_EQ(league::SyncLeague(game, config, clock, 0).accepted, 1);

  const std::string page = ReadFile(game / "league.html");
  EXPECT_EQ(Tidy(game / "league.html"), (std::pair<int, std::string>{0, ""}));
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(page.find("<h1>League standings: Corvanta &lt;Cup&gt; &amp; Co</h1>"),
            std::string::npos)
      << page;
  // 10:00 on the fake machine's clock, five hours behind UTC.
  EXPECT_NE(page.find("<p>Month 2026-12, the ten richest players of every board. Made <time "
                      "datetime=\"2026-12-10T15:00:00Z\">2026-12-10 15:00 UTC</time>.</p>"),
            std::string::npos)
      << page;
  const std::size_t december = page.find(
      "<td>DEC &amp; &#39;Q&#39; &lt;R&gt;</td><td class=\"num\">90,000</td>"
      "<td>Saltmarsh Harbour Lights BBS</td>");
  const std::size_t last_month = page.find("<h2>Last month, 2026-11</h2>");
  const std::size_t november = page.find(
      "<td>NOVEMBER &lt;b&gt;ELLE&lt;/b&gt;</td><td class=\"num\">90,000</td>"
      "<td>Saltmarsh Harbour Lights BBS</td>");
  EXPECT_LT(december, last_month) << page;
  EXPECT_LT(last_month, november) << page;
  EXPECT_NE(november, std::string::npos) << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // The same as pictures: the top ten's bar with the alias and the board under it, escaped, and
  // the boards' totals (this month's, one board: a whole bar).
  EXPECT_NE(page.find("<text x=\"0\" y=\"12\" font-size=\"12\" class=\"label\">1 DEC &amp; "
                      "&#39;Q&#39; &lt;R&gt;</text><text x=\"320\" y=\"12\" font-size=\"12\" "
                      "class=\"figure\" text-anchor=\"end\">$90,000</text><text x=\"0\" y=\"24\" "
                      "font-size=\"10\" class=\"note\">Saltmarsh Harbour Lights BBS</text>"),
            std::string::npos)
      << page;
  const std::size_t totals = page.find("<h2>The boards' totals</h2>");
  EXPECT_LT(totals, last_month) << page;
  EXPECT_NE(
      page.find(">Saltmarsh Harbour Lights BBS</text><text x=\"320\" y=\"12\" font-size=\"12\" "
                "class=\"figure\" text-anchor=\"end\">$90,000</text><rect y=\"16\" "
                "width=\"320\" height=\"10\"></rect>",
                totals),
      std::string::npos)
      << page;

  // The 61 columns of BLTL. (and key L) cut the name at a word to 15.
  const std::string bulletin = ReadFile(game / "BLTL.");
  EXPECT_NE(bulletin.find("       90,000 Saltmarsh...        10"), std::string::npos) << bulletin;
  EXPECT_EQ(bulletin.find("Harbour Lights"), std::string::npos);
}

// The bars of a chart: to scale against the largest, a player of nothing has none and one of
// a dollar still shows; words too long for the room beside the figure are squeezed into it.
TEST(LeaguePages, BarsAreToScaleAndLongWordsAreSqueezedIntoTheirRoom) {
  struct Case {
    std::int64_t value;
    const char* label;
    const char* width;     // the bar's, in the chart's 320
    const char* squeezed;  // the words' textLength, or "" when they fit
  };
  const Case cases[] = {
      {2000000, "LARGEST", "320", ""},
      {1000000, "HALF", "160", ""},
      {1, "ONE DOLLAR", "1", ""},
      {0, "NOTHING", "0", ""},
      // Beside "$1,000" (6 characters of 7.2 units) and the gap of 8: 268.8 units of room, for
      // 37 characters but not 41.
      {1000, "A NAME OF THIRTY-SEVEN CHARACTERS, OK", "1", ""},
      {1000, "THE LONGEST NAME OF A BOARD IN THE LEAGUE", "1", "268"},
  };
  std::vector<league::Bar> bars;
  for (const Case& c : cases) bars.push_back({c.label, "", c.value, league::Dollars(c.value)});
  const std::string chart = league::BarChart("Bars", bars);
  std::size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t words = chart.find(std::string(">") + c.label + "</text>", at);
    ASSERT_NE(words, std::string::npos) << chart;
    const std::size_t opened = chart.rfind("<text", words);
    const std::string text = chart.substr(opened, words - opened);
    if (*c.squeezed) {
      EXPECT_NE(text.find(std::string(" textLength=\"") + c.squeezed + "\""), std::string::npos)
          << text;
    } else {
      EXPECT_EQ(text.find("textLength"), std::string::npos) << text;
    }
    const std::size_t bar = chart.find("<rect", words);
    ASSERT_NE(bar, std::string::npos);
    // The first width after the words is the bar's.
    EXPECT_EQ(chart.find(" width=\"", bar),
              chart.find(std::string(" width=\"") + c.width + "\"", bar));
    at = bar;
  }
  EXPECT_EQ(league::BarChart("None", {}), "");
  EXPECT_EQ(league::Dollars(2147483647LL * 10), "$21,474,836,470");
  EXPECT_EQ(league::Dollars(-1000), "-$1,000");
}

TEST_F(LeagueTest, AMonthWithNothingKeptBeforeItAndAnEmptyScoreboardAreValidPagesToo) {
  ASSERT_TRUE(fs::exists(kTidy)) << "tidy is missing: scripts/deps installs it";
  league::SendStandings(game, Config(), clock, "2026-12", {}, 2);
  const std::string page = ReadFile(game / "league.html");
  EXPECT_EQ(Tidy(game / "league.html"), (std::pair<int, std::string>{0, ""}));
  EXPECT_NE(page.find("<p>Nobody has played a spin this month yet.</p>"), std::string::npos);
  EXPECT_EQ(page.find("Last month"), std::string::npos) << "none kept";

  league::WriteScoreboardPage(game, {});
  EXPECT_EQ(Tidy(game / "scoreboard.html"), (std::pair<int, std::string>{0, ""}));
  league::WriteScoreboardPage(game, {{"<i>WWWWWWWWWWWWWWWW", 2147483647, 99999999, "12-10-2026"},
                                     {"JO & 'AL'", 1000, 1, "12-09-2026"}});
  const std::string scoreboard = ReadFile(game / "scoreboard.html");
  EXPECT_EQ(Tidy(game / "scoreboard.html"), (std::pair<int, std::string>{0, ""}));
  EXPECT_NE(
      scoreboard.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
      std::string::npos);
  EXPECT_NE(
      scoreboard.find("<td>&lt;i&gt;WWWWWWWWWWWWWWWW</td><td class=\"num\">2,147,483,647</td>"),
      std::string::npos)
      << scoreboard;
  EXPECT_NE(scoreboard.find("<td>JO &amp; &#39;AL&#39;</td>"), std::string::npos);
}

}  // namespace
}  // namespace corvreel
