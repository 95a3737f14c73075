// The league's board as the caller sees it, as the bulletin BLTL. and as web pages; and the
// local top ten as a web page. Every text from outside is made safe before it is put in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_charts.h"
#include "league/standings.h"

namespace corvreel::league {

// A row of this board's own top ten, as BLT. shows it.
struct LocalRow {
  std::string alias;
  std::int32_t money = 0;
  std::int64_t spins = 0;
  std::string last_date;
};

// The header above the league's rows, from column 10 of row 6.
std::string LeagueHeader();

// A league row as the caller sees it: white rank, then yellow alias, money, board and spins.
std::string LeagueScreenRow(int rank, const LeagueRow& row);

// The frame picture of the league's board, its banner naming the league.
std::string LeagueFrame(std::string_view league);

// "Month 2026-12": the month a view of the league's board lists, on its row 18.
std::string LeagueMonthLine(std::string_view month);

// BLTL.: the league's board for `month` as an ANSI screen, laid out as BLTG. is.
std::string LeagueBulletin(std::string_view league, std::string_view month,
                           const std::vector<LeagueRow>& rows);

// What league.html tells besides this month's rows.
struct PageFacts {
  std::string made;                  // when, "YYYY-MM-DDTHH:MM:SSZ" (UTC); empty when unknown
  std::string last_month;            // "YYYY-MM"
  std::vector<LeagueRow> last_rows;  // last month's top ten; none when none is kept
  std::vector<Bar> board_totals;     // this month's total of each board (BoardTotals)
};

// league.html and scoreboard.html: HTML5 pages in the board's colours, with no script, as
// readable on a phone's narrow screen as on a wide one. Board names show whole. league.html
// draws this month's top ten and the boards' totals as bars too.
std::string LeaguePage(std::string_view league, std::string_view month,
                       const std::vector<LeagueRow>& rows, const PageFacts& facts = {});
std::string ScoreboardPage(const std::vector<LocalRow>& rows);

// A local date ("MM-DD-YYYY") and time ("HH:MM:SS") as UTC, "YYYY-MM-DDTHH:MM:SSZ", by the
// system's time-zone rules; empty when they are no date and time.
std::string UtcStamp(std::string_view date, std::string_view time);

// Text for a page: code page 437 in UTF-8, with & < > " ' written as entities.
std::string HtmlText(std::string_view cp437);

}  // namespace corvreel::league
