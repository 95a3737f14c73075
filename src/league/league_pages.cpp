/*
 * Renders the league's standings as an ANSI bulletin laid out by cursor moves, and renders them
 * and the local top ten as HTML pages. Screen rows are built from fixed-width fields (Fit,
 * RightAligned) so that header and rows line up under the frame. Page rows go through Cell and
 * Table, inside Page, which adds the shared style. Names from packets or the board pass through
 * SanitiseName for the screen, or HtmlText for the pages, before they are put in. UtcStamp gives
 * league.html the time it was made.
 */
#include "league/league_pages.h"

#include <cstdio>
#include <ctime>

#include "platform/cp437.h"
#include "records/sanitise.h"
#include "records/scoreboard.h"
#include "terminal/text.h"

namespace corvreel::league {
namespace {

constexpr std::size_t kAliasWidth = 21;
constexpr std::size_t kMoneyWidth = 13;
constexpr std::size_t kBoardWidth = kBoardNameWidth;
// The header's columns: 4 for the rank, then 21 + 13 + 1 + 15 + 7, which makes 61.
constexpr std::size_t kSpinsWidth = 7;  // with the board's name, the frame's 61 columns
constexpr std::string_view kBrightWhite = "\x1b[1;37;40m";
constexpr std::string_view kBrightYellow = "\x1b[1;33;40m";

// Cuts to width bytes and pads with spaces, so each field takes exactly width columns; code page
// 437 text has one byte per column.
std::string Fit(std::string_view text, std::size_t width) {
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  // A text wider than the field is kept whole with a % before it, not cut.
  if (text.size() > width) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

std::string RowFields(const LeagueRow& row) {
  return Fit(SanitiseName(row.alias), kAliasWidth) + BoardMoneyText(row.money) + " " +
         Fit(BoardName(SanitiseName(row.board)), kBoardWidth) +
         RightAligned(std::to_string(row.spins), kSpinsWidth);
}

std::string MoneyWithCommas(std::int32_t money) {
  const std::string text = BoardMoneyText(money);
  // Drops the leading spaces that pad the money to its screen column; the pages right-align it in
  // the cell instead.
  return text.substr(text.find_first_not_of(' '));
}

// The pages' look: the board's colours on a wide screen; on a narrow one (a phone) each row takes
// two lines, rank, player and money above, the board (or date) and the spins below, so that
// nothing is wider than the screen.
constexpr std::string_view kPageStyle =
    "*{box-sizing:border-box}"
    "body{background:#000;color:#ff5;font-family:monospace;margin:2em;overflow-wrap:anywhere}"
    "h1{background:#0aa;color:#fff;font-size:1.2em;padding:.5em 1em;margin:0;"
    "border-left:.5em solid #a00;border-right:.5em solid #a00}"
    "h2{color:#fff;font-size:1em;margin:2em 0 .5em}"
    "table{border:.6em solid #0aa;border-collapse:collapse;width:100%}"
    "th{color:#fff;text-align:left;padding:.2em 1em}td{padding:.2em 1em}"
    "td.rank{color:#fff;text-align:right}td.num,th.num{text-align:right;white-space:nowrap}"
    "p{color:#0aa}"
    "svg.chart{display:block;width:100%;max-width:40em;margin:1em 0}"
    "svg text{font-family:monospace;fill:#fff}svg text.note{fill:#0aa}svg rect{fill:#ff5}"
    "@media (max-width:40em){body{margin:.5em}h1{padding:.4em .6em}"
    "table,tbody{display:block}thead{display:none}"
    "tr{display:grid;grid-template-columns:2.5em minmax(0,1fr) auto;padding:.3em 0}"
    "td{padding:0 .4em}td:nth-child(4){grid-column:2}td:nth-child(5)::after{content:\" spins\"}}";

std::string Page(std::string_view title, std::string_view heading, const std::string& body) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // Title and heading are escaped here; the body is taken as HTML already built.
  page += "<title>" + HtmlText(title) + "</title>\n<style>" + std::string(kPageStyle) +
          "</style>\n</head>\n<body>\n<h1>" + HtmlText(heading) + "</h1>\n";
  return page + body + "</body>\n</html>\n";
}

std::string Cell(std::string_view css_class, const std::string& text) {
  // With an empty class the cell gets no class attribute at all.
  return (css_class.empty() ? "<td>" : "<td class=\"" + std::string(css_class) + "\">") + text +
         "</td>";
}

// A table of ranked rows under its header, or a line that there is none yet.
std::string Table(std::string_view fourth, const std::vector<std::string>& rows) {
  // An empty list gives a sentence in place of an empty table.
  if (rows.empty()) return "<p>Nobody has played a spin this month yet.</p>\n";
  // The fourth column's header is given by the caller: Board on league.html, Last date on
  // scoreboard.html.
  std::string table =
      "<table>\n<thead><tr><th class=\"num\">#</th><th>Player</th>"
      "<th class=\"num\">Total money</th><th>" +
      std::string(fourth) + "</th><th class=\"num\">Spins</th></tr></thead>\n<tbody>\n";
  for (const std::string& row : rows) table += row;
  return table + "</tbody>\n</table>\n";
}

std::vector<std::string> LeagueRows(const std::vector<LeagueRow>& rows) {
  std::vector<std::string> shown;
  // Ranks count from 1 in the order the rows come, so the caller's order is the ranking.
  int rank = 0;
  for (const LeagueRow& row : rows) {
    shown.push_back("<tr>" + Cell("rank", std::to_string(++rank)) + Cell("", HtmlText(row.alias)) +
                    Cell("num", MoneyWithCommas(row.money)) + Cell("", HtmlText(row.board)) +
                    Cell("num", std::to_string(row.spins)) + "</tr>\n");
  }
  return shown;
}

}  // namespace

std::string LeagueHeader() {
  // The four spaces stand above the rank part that LeagueScreenRow writes as a space, two digits
  // and a space.
  return "    " + Fit("PLAYER", kAliasWidth) + RightAligned("TOTAL MONEY", kMoneyWidth) + " " +
         Fit("BOARD", kBoardWidth) + RightAligned("SPINS", kSpinsWidth);
}

std::string LeagueScreenRow(int rank, const LeagueRow& row) {
  // The rank is right-aligned in two columns, so ranks 1 to 99 line up; the colour turns white for
  // the rank and yellow for the fields after it.
  return "\x1b[37m " + RightAligned(std::to_string(rank), 2) + " \x1b[33m" + RowFields(row);
}

std::string LeagueFrame(std::string_view league) {
  return ScoreboardFrameText("LEAGUE STANDINGS: " + SanitiseName(league));
}

std::string LeagueMonthLine(std::string_view month) {
  return "Month " + SanitiseName(month);
}

std::string LeagueBulletin(std::string_view league, std::string_view month,
                           const std::vector<LeagueRow>& rows) {
  // Clears the screen first; every later part is placed by its own cursor move to column 10.
  std::string file = "\x1b[2J";
  for (const std::string& piece : FramePieces(LeagueFrame(league))) {
    file += piece + std::string(kLineEnd);
  }
  file += "\x1b[6;10H" + std::string(kBrightWhite) + LeagueHeader() + std::string(kLineEnd);
  // A line that only turns the colour to bright yellow, under the header.
  file += std::string(kBrightYellow) + std::string(kLineEnd);
  int rank = 0;
  for (const LeagueRow& row : rows) {
    ++rank;
    // Rank 1 goes to row 8 and rank 10 to row 17, just above the month line on row 18.
    file += "\x1b[" + std::to_string(7 + rank) + ";10H" + LeagueScreenRow(rank, row) +
            std::string(kLineEnd);
  }
  file +=
      "\x1b[18;10H" + std::string(kBrightWhite) + LeagueMonthLine(month) + std::string(kLineEnd);
  // Leaves the cursor on row 20, column 79, clear of the board.
  file += "\x1b[20;79H" + std::string(kLineEnd);
  return file;
}

std::string LeaguePage(std::string_view league, std::string_view month,
                       const std::vector<LeagueRow>& rows, const PageFacts& facts) {
  const std::string name = SanitiseName(league);
  std::string body =
      "<p>" + HtmlText(LeagueMonthLine(month)) + ", the ten richest players of every board.";
  // Only a stamp of exactly this form is shown. Its first ten characters (the date) and characters
  // 11 to 15 (hours and minutes) make the visible "YYYY-MM-DD HH:MM UTC". The whole stamp goes
  // into the datetime attribute.
  if (facts.made.size() == 20) {  // YYYY-MM-DDTHH:MM:SSZ
    body += " Made <time datetime=\"" + HtmlText(facts.made) + "\">" +
            HtmlText(facts.made.substr(0, 10) + " " + facts.made.substr(11, 5)) + " UTC</time>.";
  }
  std::vector<Bar> top_ten;
  int rank = 0;
  for (const LeagueRow& row : rows) {
    top_ten.push_back(
        {std::to_string(++rank) + " " + row.alias, row.board, row.money, Dollars(row.money)});
  }
  body += "</p>\n" + BarChart("This month's top ten, by total money", top_ten) +
          Table("Board", LeagueRows(rows));
  // The boards' totals, and last month's table below, appear only when there is something in them.
  if (!facts.board_totals.empty()) {
    body +=
        "<h2>The boards' totals</h2>\n<p>The money of the players each board's standings "
        "name, all together.</p>\n" +
        BarChart("Each board's total money this month", facts.board_totals);
  }
  if (!facts.last_rows.empty()) {
    body += "<h2>Last month, " + HtmlText(facts.last_month) + "</h2>\n" +
            Table("Board", LeagueRows(facts.last_rows));
  }
  return Page("Corvanta Reels league: " + name, "League standings: " + name, body);
}

std::string ScoreboardPage(const std::vector<LocalRow>& rows) {
  std::vector<std::string> shown;
  int rank = 0;
  for (const LocalRow& row : rows) {
    shown.push_back("<tr>" + Cell("rank", std::to_string(++rank)) + Cell("", HtmlText(row.alias)) +
                    Cell("num", MoneyWithCommas(row.money)) + Cell("", HtmlText(row.last_date)) +
                    Cell("num", std::to_string(row.spins)) + "</tr>\n");
  }
  return Page(
      "Corvanta Reels scoreboard", "Official monthly top player scoreboard for Corvanta Reels",
      "<p>This month's ten richest players of this board.</p>\n" + Table("Last date", shown));
}

std::string UtcStamp(std::string_view date, std::string_view time) {
  std::tm local{};
  // The date is read month first, as MM-DD-YYYY. A text that does not give all three numbers, or a
  // time without all three of its numbers, gives an empty stamp.
  if (std::sscanf(std::string(date).c_str(), "%2d-%2d-%4d", &local.tm_mon, &local.tm_mday,
                  &local.tm_year) != 3 ||
      std::sscanf(std::string(time).c_str(), "%2d:%2d:%2d", &local.tm_hour, &local.tm_min,
                  &local.tm_sec) != 3) {
    return "";
  }
  // std::tm counts months from 0 and years from 1900, so month 12 becomes 11 and the year loses
  // 1900.
  local.tm_mon -= 1;
  local.tm_year -= 1900;
  local.tm_isdst = -1;  // the zone's rules say whether summer time was on
  // mktime reads the fields as local time: a local 23:30 in a zone one hour ahead of UTC becomes
  // 22:30 in the stamp.
  const std::time_t when = std::mktime(&local);
  std::tm utc{};
  if (when == static_cast<std::time_t>(-1) || !gmtime_r(&when, &utc)) return "";
  char text[24];
  // Only a stamp of exactly 20 characters is returned, the form LeaguePage checks for.
  return std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 20 ? text : "";
}

std::string HtmlText(std::string_view cp437) {
  std::string safe(cp437);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes are blanked before the conversion, so escape sequences and line breaks in a
    // name cannot reach the page.
    if (byte < 32 || byte == 127) c = ' ';  // no control byte reaches a page
  }
  std::string html;
  // Escaping after the conversion works byte by byte because every byte of a multi-byte UTF-8
  // sequence is 0x80 or above, and so is never one of the five marks.
  for (const char c : Cp437ToUtf8(safe)) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

}  // namespace corvreel::league
