#include "league/league_charts.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "league/league_pages.h"

namespace corvreel::league {
namespace {

// The chart's own units: 320 wide, which the page scales to its width. Text is monospace, whose
// characters are 0.6 of the font's size wide, so a line's width is known before it is drawn.
constexpr int kWidth = 320;
constexpr int kFont = 12;
constexpr int kNoteFont = 10;
constexpr double kCharWidth = 0.6;
constexpr int kBarHeight = 10;
constexpr int kGap = 8;  // between the words and the figure, and under each bar

// `raw` (code page 437, one character a byte) at (x, y); squeezed to `room` units where its
// characters would need more.
std::string Text(int x, int y, int font, const std::string& raw, double room,
                 std::string_view more = "") {
  std::string text = "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                     "\" font-size=\"" + std::to_string(font) + "\"" + std::string(more);
  if (static_cast<double>(raw.size()) * font * kCharWidth > room) {
    text += " textLength=\"" + std::to_string(static_cast<int>(room)) +
            "\" lengthAdjust=\"spacingAndGlyphs\"";
  }
  return text + ">" + HtmlText(raw) + "</text>";
}

}  // namespace

std::string BarChart(std::string_view title, const std::vector<Bar>& bars) {
  if (bars.empty()) return "";
  std::int64_t largest = 1;
  for (const Bar& bar : bars) largest = std::max(largest, bar.value);
  std::string drawn;
  int y = 0;
  for (const Bar& bar : bars) {
    y += kFont;
    const double figure_width = static_cast<double>(bar.figure.size()) * kFont * kCharWidth;
    drawn += Text(0, y, kFont, bar.label, kWidth - figure_width - kGap, " class=\"label\"");
    drawn += Text(kWidth, y, kFont, bar.figure, kWidth, " class=\"figure\" text-anchor=\"end\"");
    if (!bar.note.empty()) {
      y += kNoteFont + 2;
      drawn += Text(0, y, kNoteFont, bar.note, kWidth, " class=\"note\"");
    }
    y += 4;
    const std::int64_t value = std::max<std::int64_t>(bar.value, 0);
    const int length =
        value == 0 ? 0 : std::max<int>(1, static_cast<int>(value * kWidth / largest));
    drawn += "<rect y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(length) +
             "\" height=\"" + std::to_string(kBarHeight) + "\"></rect>";
    y += kBarHeight + kGap;
  }
  const std::string name = HtmlText(title);
  return "<svg class=\"chart\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(y) +
         "\" role=\"img\" aria-label=\"" + name + "\"><title>" + name + "</title>" + drawn +
         "</svg>\n";
}

std::vector<Bar> BoardTotals(const std::vector<Packet>& kept, const LeagueConfig& config) {
  std::map<std::string, std::int64_t> totals;
  for (const Packet& packet : kept) {
    const Member* member = config.Find(packet.board);
    if (!member) continue;
    std::int64_t& total = totals[member->name];
    for (const StandingRow& row : packet.rows) {
      if (row.spins > 0) total += row.money;
    }
  }
  std::vector<Bar> bars;
  for (const auto& [board, total] : totals) bars.push_back({board, "", total, Dollars(total)});
  std::stable_sort(bars.begin(), bars.end(),
                   [](const Bar& a, const Bar& b) { return a.value > b.value; });
  return bars;
}

std::string Dollars(std::int64_t money) {
  const bool negative = money < 0;
  std::string digits = std::to_string(money);
  if (negative) digits.erase(0, 1);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return (negative ? "-$" : "$") + grouped;
}

}  // namespace corvreel::league
