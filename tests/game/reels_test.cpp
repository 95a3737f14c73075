/*
 * Checks the reel tables byte for byte: which pay table row PayFor picks for a triple and bet, the
 * glyph text of each reel symbol, the tray pieces drawn per roll, the message row frame and the
 * machine panel. Pay cases pin row priority by pairing triples that several rows match, and the
 * text tests compare exact escape sequences a terminal receives.
 */
#include "game/reels.h"

#include <gtest/gtest.h>

#include <string>

namespace corvreel {
namespace {

// Reel symbols by their short names on the machine.
constexpr int H = symbol::kHorseshoe, C = symbol::kCherries, B = symbol::kBar, P = symbol::kPlums,
              E = symbol::kEight, S = symbol::kSeven, HT = symbol::kHearts, F = symbol::kFive,
              N = symbol::kNotes, D = symbol::kDollars;

// a, b and c are the symbols on reels 1 to 3; change is the cash change, which is minus the bet on
// a loss; flashes is the win's flash count, zero on a loss.
struct PayCase {
  int a, b, c;
  std::int32_t bet;
  std::int32_t change;
  int flashes;
  const char* why;
};

class PayTableTest : public ::testing::TestWithParam<PayCase> {};

// The amounts show the rules: three of a kind pay 10 x bet x symbol number, so three Dollars (10)
// at bet 100 pay 10000 and three Bars (3) pay 3000; rows 2 to 4 pay 7 x bet x symbol number, so
// Sevens (6) around a Bar at bet 3 pay 7 x 3 x 6 = 126.
TEST_P(PayTableTest, FirstMatchingRowPays) {
  const PayCase& p = GetParam();
  const Payout payout = PayFor(p.a, p.b, p.c, p.bet);
  EXPECT_EQ(payout.cash_change, p.change) << p.why;
  EXPECT_EQ(payout.win_flashes, p.flashes) << p.why;
}

// Cases labelled "before" name a triple that a later row also matches; the expected amount is the
// earlier row's, proving rows are tried in order.
INSTANTIATE_TEST_SUITE_P(
    Rows, PayTableTest,
    ::testing::Values(PayCase{D, D, D, 100, 10000, 10, "row 1: three Dollars pay 100 x"},
                      PayCase{H, H, H, 100, 1000, 10, "row 1: three Horseshoes pay 10 x"},
                      PayCase{B, B, B, 100, 3000, 10, "row 1 before row 5: three Bars pay 30 x"},
                      PayCase{D, D, D, 10000, 1000000, 10, "the largest win"},
                      PayCase{C, C, B, 100, 1400, 7, "row 2 before row 9: 14 x"},
                      PayCase{HT, HT, B, 100, 4900, 7, "row 2: 49 x"},
                      PayCase{B, HT, HT, 100, 4900, 7, "row 3: 49 x"},
                      PayCase{HT, B, HT, 100, 4900, 7, "row 4: 49 x"},
                      PayCase{S, B, S, 3, 126, 7, "row 4: 7 x 3 x 6"},
                      PayCase{B, B, P, 100, 500, 6, "row 5"},
                      PayCase{B, B, C, 100, 500, 6, "row 5 before row 13"},
                      PayCase{P, B, B, 100, 500, 6, "row 6"},
                      PayCase{C, B, B, 100, 500, 6, "row 6 before row 12"},
                      PayCase{HT, HT, P, 100, 800, 8, "row 7"},
                      PayCase{HT, HT, C, 100, 800, 8, "row 7 before row 13"},
                      PayCase{P, HT, HT, 100, 800, 8, "row 8"},
                      PayCase{C, HT, HT, 100, 800, 8, "row 8 before row 12"},
                      PayCase{C, C, P, 100, 300, 5, "row 9"},
                      PayCase{P, C, C, 100, 300, 5, "row 10"},
                      PayCase{C, P, C, 100, 300, 5, "row 11: Cherries on reels 1 and 3"},
                      PayCase{C, P, E, 100, 100, 3, "row 12: Cherries on reel 1 alone"},
                      PayCase{P, E, C, 100, 100, 3, "row 13: Cherries on reel 3 alone"},
                      PayCase{P, C, E, 100, -100, 0, "Cherries on reel 2 alone lose"},
                      PayCase{B, C, B, 100, -100, 0, "Bar, Cherries, Bar matches no row"},
                      PayCase{P, B, E, 100, -100, 0, "one Bar in the middle loses"},
                      PayCase{D, N, F, 10000, -10000, 0, "nothing"}));

// Twelve entries: index 0 is the empty symbol, 1 to 10 are the reel symbols, and index 11 repeats
// the Bar text.
TEST(ReelsTest, SymbolTextsAreTheMachinesGlyphs) {
  const std::string esc = "\033[";
  const auto symbols = ReelSymbols();
  const std::string expected[12] = {
      "",
      esc + "1;33;40m \352 ",
      esc + "0;32;40m\300" + esc + "1;31m8o",
      esc + "1;37;40mBAR",
      esc + "0;32;40m\300" + esc + "1;35m8o",
      esc + "0;35;40m\376" + esc + "1;37m8" + esc + "0;35;40m\376",
      esc + "1;36;40m\376" + esc + "31m7" + esc + "36m\376",
      esc + "1;31;40m\003\003\003",
      esc + "1;33;40m\376" + esc + "37m5" + esc + "33m\376",
      esc + "1;34;40m\360" + esc + "37m\016" + esc + "34m\360",
      esc + "1;32;40m$$$",
      esc + "1;37;40mBAR",
  };
  // The index is in the failure message so a mismatch names the symbol.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(symbols[i], expected[i]) << "symbol " << i;
}

// Pieces are indexed by draw minus one; draws 9 and 10 give empty pieces, which add nothing to the
// tray.
TEST(ReelsTest, TrayPiecesForDrawsOneToTen) {
  const auto pieces = TrayPieces();
  const std::string expected[10] = {"-\315_", "_\315_", "-\315", "_\315_", "_\315\360",
                                    "_\304",  "_\315-", "_-_",   "",       ""};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(pieces[i], expected[i]) << "draw " << i + 1;
}

// Two runs of fourteen identical bytes with a three-space gap between edge bytes, where the
// machine number is written.
TEST(ReelsTest, MessageRowFrameLeavesTheMachineNumberWindow) {
  const std::string line14(14, '\315');
  EXPECT_EQ(MessageRowFrame(), "\033[0;1;30;47m" + line14 + "\033[30;47m\336\033[40m   " +
                                   "\033[37;47m\335\033[30m" + line14 + "\033[1;36;40m");
}

// The panel is a top line, then two lines each reached by one row down and fourteen columns back,
// the panel's width.
TEST(ReelsTest, MachinePanelIsThreeLinesInTheMachinesColour) {
  const std::string line(12, '\315'), half(12, '\336');
  EXPECT_EQ(BuildMachinePanel(5), "\033[0;1;34;44m \033[33m" + line + " \033[40m" +
                                      "\033[1B\033[14D\033[44m " + half + " \033[40m" +
                                      "\033[1B\033[14D\033[44m " + half + " \033[0m");
  // Only the background code in the opening sequence changes with the machine number: 44 for
  // machine 5, 40 for machine 1, 47 for machine 8.
  EXPECT_EQ(BuildMachinePanel(1).substr(0, 12), "\033[0;1;34;40m");
  EXPECT_EQ(BuildMachinePanel(8).substr(0, 12), "\033[0;1;34;47m");
}

}  // namespace
}  // namespace corvreel
