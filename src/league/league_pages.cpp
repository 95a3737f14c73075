#include "league/league_pages.h"

#include "platform/cp437.h"
#include "records/sanitise.h"
#include "records/scoreboard.h"

namespace corvreel::league {
namespace {

constexpr std::size_t kAliasWidth = 21;
constexpr std::size_t kMoneyWidth = 13;
constexpr std::size_t kBoardWidth = kBoardNameWidth;
constexpr std::size_t kSpinsWidth = 7;  // with the board's name, the frame's 61 columns
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBrightWhite = "\x1b[1;37;40m";
constexpr std::string_view kBrightYellow = "\x1b[1;33;40m";

std::string Fit(std::string_view text, std::size_t width) {
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

std::string RightAligned(const std::string& text, std::size_t width) {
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
  return text.substr(text.find_first_not_of(' '));
}

// The page around a table: the banner, then the table's rows.
constexpr std::string_view kPageStyle =
    "body{background:#000;color:#ff5;font-family:monospace;margin:2em}"
    "h1{background:#0aa;color:#fff;font-size:1.2em;padding:.5em 1em;margin:0;"
    "border-left:.5em solid #a00;border-right:.5em solid #a00}"
    "table{border:.6em solid #0aa;border-collapse:collapse;width:100%}"
    "th{color:#fff;text-align:left;padding:.2em 1em}td{padding:.2em 1em}"
    "td.rank{color:#fff;text-align:right}td.num,th.num{text-align:right}"
    "p{color:#0aa}";

std::string Page(std::string_view title, std::string_view heading, const std::string& table,
                 std::string_view note) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<title>" + HtmlText(title) + "</title>\n<style>" + std::string(kPageStyle) +
          "</style>\n</head>\n<body>\n<h1>" + HtmlText(heading) + "</h1>\n";
  page += "<table>\n" + table + "</table>\n<p>" + HtmlText(note) + "</p>\n</body>\n</html>\n";
  return page;
}

std::string Cell(std::string_view css_class, const std::string& text) {
  return (css_class.empty() ? "<td>" : "<td class=\"" + std::string(css_class) + "\">") + text +
         "</td>";
}

}  // namespace

std::string LeagueHeader() {
  return "    " + Fit("PLAYER", kAliasWidth) + RightAligned("TOTAL MONEY", kMoneyWidth) + " " +
         Fit("BOARD", kBoardWidth) + RightAligned("SPINS", kSpinsWidth);
}

std::string LeagueScreenRow(int rank, const LeagueRow& row) {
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
  std::string file = "\x1b[2J";
  for (const std::string& piece : FramePieces(LeagueFrame(league))) {
    file += piece + std::string(kLineEnd);
  }
  file += "\x1b[6;10H" + std::string(kBrightWhite) + LeagueHeader() + std::string(kLineEnd);
  file += std::string(kBrightYellow) + std::string(kLineEnd);
  int rank = 0;
  for (const LeagueRow& row : rows) {
    ++rank;
    file += "\x1b[" + std::to_string(7 + rank) + ";10H" + LeagueScreenRow(rank, row) +
            std::string(kLineEnd);
  }
  file +=
      "\x1b[18;10H" + std::string(kBrightWhite) + LeagueMonthLine(month) + std::string(kLineEnd);
  file += "\x1b[20;79H" + std::string(kLineEnd);
  return file;
}

std::string LeaguePage(std::string_view league, std::string_view month,
                       const std::vector<LeagueRow>& rows) {
  std::string table =
      "<tr><th class=\"num\">#</th><th>Player</th><th class=\"num\">Total money</th>"
      "<th>Board</th><th class=\"num\">Spins</th></tr>\n";
  int rank = 0;
  for (const LeagueRow& row : rows) {
    table += "<tr>" + Cell("rank", std::to_string(++rank)) + Cell("", HtmlText(row.alias)) +
             Cell("num", MoneyWithCommas(row.money)) + Cell("", HtmlText(row.board)) +
             Cell("num", std::to_string(row.spins)) + "</tr>\n";
  }
  const std::string name = SanitiseName(league);
  return Page("Corvanta Reels league: " + name, "League standings: " + name, table,
              LeagueMonthLine(month) + ", the ten richest players of every board.");
}

std::string ScoreboardPage(const std::vector<LocalRow>& rows) {
  std::string table =
      "<tr><th class=\"num\">#</th><th>Player</th><th class=\"num\">Total money</th>"
      "<th>Last date</th><th class=\"num\">Spins</th></tr>\n";
  int rank = 0;
  for (const LocalRow& row : rows) {
    table += "<tr>" + Cell("rank", std::to_string(++rank)) + Cell("", HtmlText(row.alias)) +
             Cell("num", MoneyWithCommas(row.money)) + Cell("", HtmlText(row.last_date)) +
             Cell("num", std::to_string(row.spins)) + "</tr>\n";
  }
  return Page("Corvanta Reels scoreboard",
              "Official monthly top player scoreboard for Corvanta Reels", table,
              "This month's ten richest players of this board.");
}

std::string HtmlText(std::string_view cp437) {
  std::string safe(cp437);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';  // no control byte reaches a page
  }
  std::string html;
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
