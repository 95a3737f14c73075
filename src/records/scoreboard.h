// The monthly top ten: which players it shows, and its rows and files as bytes (the board on
// the screen is ShowScoreboard's, records/scoreboard_screen.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/player_table.h"

namespace corvreel {

inline constexpr int kFramePieces = 11;

// The heading over the rows, on the screen and in both files.
inline constexpr std::string_view kScoreboardHeader =
    "    PLAYER                 TOTAL MONEY    LAST DATE   SPINS";
inline constexpr std::size_t kFramePieceLimit = 180;  // bytes, so each fits one line of BLTG.

// One row of the board: its rank and the slot of the player shown.
struct BoardRow {
  int rank;
  int slot;
};

// The rows of the board, from a ranked table: of the ten richest only those who have played a
// spin, ranked 1, 2, 3 … without gaps. The eleventh richest never moves up.
std::vector<BoardRow> TopTen(const PlayerTable& players);

// Money in its 13 columns, with commas between groups of three digits (25300 is seven blanks
// and "25,300"); a number too wide is written whole behind a "%".
std::string BoardMoneyText(std::int32_t money);

// A row as the caller sees it: white rank, then yellow alias, money, date and spins.
std::string ScreenRow(int rank, const PlayerRecord& record);

// A row of the plain-text board BLT.
std::string TextRow(int rank, const PlayerRecord& record);

// The frame picture of the board, as its pieces joined; another board's picture carries its own
// banner text (centred in the banner's 57 columns, cut to them).
std::string ScoreboardFrameText();
std::string ScoreboardFrameText(std::string_view banner);

// The pieces of a frame picture: each but the last ends in "save the cursor", each but the first
// begins with "restore the cursor", so a line break between them in a file changes nothing.
std::vector<std::string> FramePieces(std::string_view frame);

// BLTG.: the board as an ANSI screen that replays what the caller saw.
std::string BoardScreenFile(std::string_view frame, const PlayerTable& players,
                            const std::vector<BoardRow>& rows);

// BLT.: the board as plain text.
std::string BoardTextFile(const PlayerTable& players, const std::vector<BoardRow>& rows);

}  // namespace corvreel
