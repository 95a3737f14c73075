// The machine's pieces: the reel symbols, the coin-tray pieces, the message-row frame, the
// coloured panel of each machine, and the pay table that decides what three symbols are worth.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvreel {

// Symbol numbers; the number is also the pay factor of three of a kind.
namespace symbol {
inline constexpr int kHorseshoe = 1;
inline constexpr int kCherries = 2;
inline constexpr int kBar = 3;
inline constexpr int kPlums = 4;
inline constexpr int kEight = 5;
inline constexpr int kSeven = 6;
inline constexpr int kHearts = 7;
inline constexpr int kFive = 8;
inline constexpr int kNotes = 9;
inline constexpr int kDollars = 10;
}  // namespace symbol

// The display texts of the symbols, indexed 0 to 11: 0 is empty, 11 repeats Bar for the
// animation of reel 1's middle window. Each sets its own colours and fills three cells.
std::array<std::string, 12> ReelSymbols();

// The coin-tray pieces for draws 1 to 10, at indexes 0 to 9 (9 and 10 add nothing).
std::array<std::string, 10> TrayPieces();

// The frame of the message row, drawn from column 12 of row 4; its black window at columns 27
// to 29 holds the machine number.
std::string MessageRowFrame();

// The three-line coloured panel of machine 1 to 8, 14 cells wide.
std::string BuildMachinePanel(float machine);

// What a spin's three symbols are worth: the change of Cash in dollars (minus the stake on a
// loss) and the celebration cycles of the win (0 on a loss).
struct Payout {
  std::int32_t cash_change = 0;
  int win_flashes = 0;
  friend bool operator==(const Payout&, const Payout&) = default;
};

// Looks the symbols of reels 1, 2 and 3 up in the pay table for a stake of `bet` dollars
// (1 to 10,000): the first row that matches pays.
Payout PayFor(int a, int b, int c, std::int32_t bet);

}  // namespace corvreel
