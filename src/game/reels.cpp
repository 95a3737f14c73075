#include "game/reels.h"

#include <string_view>

#include "terminal/text.h"

namespace corvreel {
namespace {

// Each symbol sets the black background the machine is drawn on, so that it shows on a terminal
// whose own background is light.
constexpr std::string_view kSymbolTexts[12] = {
    "",
    "\x1b[1;33;40m \xea ",                            // Horseshoe
    "\x1b[0;32;40m\xc0\x1b[1;31m8o",                  // Cherries
    "\x1b[1;37;40mBAR",                               // Bar
    "\x1b[0;32;40m\xc0\x1b[1;35m8o",                  // Plums
    "\x1b[0;35;40m\xfe\x1b[1;37m8\x1b[0;35;40m\xfe",  // Eight
    "\x1b[1;36;40m\xfe\x1b[31m7\x1b[36m\xfe",         // Seven
    "\x1b[1;31;40m\x03\x03\x03",                      // Hearts
    "\x1b[1;33;40m\xfe\x1b[37m5\x1b[33m\xfe",         // Five
    "\x1b[1;34;40m\xf0\x1b[37m\x0e\x1b[34m\xf0",      // Notes
    "\x1b[1;32;40m$$$",                               // Dollars
    "\x1b[1;37;40mBAR",                               // Bar again, for the animation
};

constexpr std::string_view kTrayTexts[10] = {
    "-\xcd_", "_\xcd_", "-\xcd", "_\xcd_", "_\xcd\xf0", "_\xc4", "_\xcd-", "_-_", "", "",
};

// A piece of text written `times` times over.
std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// What a reel must show for a pay-table row to match.
enum Match : int { kAny = 0, kSame = -1 };  // or a symbol number 1 to 10

struct PayRow {
  int reels[3];
  int factor;       // times the stake
  bool by_symbol;   // also times the common symbol number, reckoned in floating point
  int win_flashes;  // 0: the stake is lost
};

using symbol::kBar, symbol::kCherries, symbol::kHearts;

constexpr PayRow kPayTable[] = {
    {{kSame, kSame, kSame}, 10, true, 10},       {{kSame, kSame, kBar}, 7, true, 7},
    {{kBar, kSame, kSame}, 7, true, 7},          {{kSame, kBar, kSame}, 7, true, 7},
    {{kBar, kBar, kAny}, 5, false, 6},           {{kAny, kBar, kBar}, 5, false, 6},
    {{kHearts, kHearts, kAny}, 8, false, 8},     {{kAny, kHearts, kHearts}, 8, false, 8},
    {{kCherries, kCherries, kAny}, 3, false, 5}, {{kAny, kCherries, kCherries}, 3, false, 5},
    {{kCherries, kAny, kCherries}, 3, false, 5}, {{kCherries, kAny, kAny}, 1, false, 3},
    {{kAny, kAny, kCherries}, 1, false, 3},      {{kAny, kAny, kAny}, -1, false, 0},
};

// Whether the three symbols fit the row; `common` receives the symbol of its kSame reels.
bool Matches(const PayRow& row, const int (&shown)[3], int& common) {
  common = 0;
  for (int reel = 0; reel < 3; ++reel) {
    const int want = row.reels[reel];
    if (want == kAny) continue;
    if (want != kSame) {
      if (shown[reel] != want) return false;
      continue;
    }
    if (common == 0) common = shown[reel];
    if (shown[reel] != common) return false;
  }
  return true;
}

}  // namespace

std::array<std::string, 12> ReelSymbols() {
  std::array<std::string, 12> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kSymbolTexts[i];
  return texts;
}

std::array<std::string, 10> TrayPieces() {
  std::array<std::string, 10> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kTrayTexts[i];
  return texts;
}

std::string MessageRowFrame() {
  return "\x1b[0;1;30;47m" + Repeat("\xcd", 14) + "\x1b[30;47m\xde\x1b[40m   \x1b[37;47m\xdd" +
         "\x1b[30m" + Repeat("\xcd", 14) + "\x1b[1;36;40m";
}

std::string BuildMachinePanel(float machine) {
  const std::string colour = PlainNumber(39 + machine);
  const std::string next_line = "\x1b[1B\x1b[14D\x1b[" + colour + "m ";
  return "\x1b[0;1;34;" + colour + "m \x1b[33m" + Repeat("\xcd", 12) + " \x1b[40m" + next_line +
         Repeat("\xde", 12) + " \x1b[40m" + next_line + Repeat("\xde", 12) + " \x1b[0m";
}

Payout PayFor(int a, int b, int c, std::int32_t bet) {
  const int shown[3] = {a, b, c};
  for (const PayRow& row : kPayTable) {
    int common = 0;
    if (!Matches(row, shown, common)) continue;
    if (row.by_symbol) {
      const double win = static_cast<double>(bet) * row.factor * common;
      return {static_cast<std::int32_t>(RoundHalfEven(win)), row.win_flashes};
    }
    return {bet * row.factor, row.win_flashes};
  }
  return {-bet, 0};  // not reached: the last row matches anything
}

}  // namespace corvreel
