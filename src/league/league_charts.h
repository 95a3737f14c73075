// The league page's pictures: rows of bars as inline SVG, with no script, which a browser scales
// to the page's width, a phone's as a desk's. Every text from outside is made safe before it is
// put in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_config.h"
#include "league/packet.h"

namespace corvreel::league {

// One bar: its words above it, on the left, and its figure on the right; a smaller line of its
// own under the words when `note` is not empty. Texts are code page 437, as they come.
struct Bar {
  std::string label;
  std::string note;
  std::int64_t value = 0;  // drawn to scale against the largest of the chart, from 0
  std::string figure;
};

// A chart of the bars, top to bottom, titled for those who cannot see it; empty for no bars.
std::string BarChart(std::string_view title, const std::vector<Bar>& bars);

// Each member's total money over the players of its standings kept for the month (those who
// spun, as the league's top ten takes them), largest first, with the figure as "$1,234,567".
std::vector<Bar> BoardTotals(const std::vector<Packet>& kept, const LeagueConfig& config);

// An amount of money as the pages write it: "$" and comma groups.
std::string Dollars(std::int64_t money);

}  // namespace corvreel::league
