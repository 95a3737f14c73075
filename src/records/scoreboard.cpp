/*
 * Builds the monthly top-ten board from a ranked player table and renders it two ways. TopTen
 * picks the rows and their ranks; ScreenRow and TextRow format one player in fixed columns through
 * RowFields. ScoreboardFrameText draws the framed picture with FrameDrawing and joins its pieces
 * with save-then-restore cursor pairs, which FramePieces later splits apart. BoardScreenFile lays
 * the pieces, heading and rows out as an ANSI screen, and BoardTextFile writes the same rows as
 * plain text.
 */
#include "records/scoreboard.h"

#include <string>

#include "records/sanitise.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kScoreboardTitle =
    "            OFFICIAL MONTHLY TOP TEN SCOREBOARD FOR CORVANTA REELS          ";
constexpr std::string_view kBannerText =
    "OFFICIAL MONTHLY TOP PLAYER SCOREBOARD FOR CORVANTA REELS";

constexpr std::size_t kAliasWidth = 21;
constexpr std::size_t kMoneyWidth = 13;
constexpr std::size_t kDateWidth = 10;
constexpr std::size_t kSpinsWidth = 4;
constexpr int kBoardRows = 10;

// Colours of the frame.
constexpr std::string_view kCyan = "\x1b[0;36;40m";
constexpr std::string_view kBrightCyan = "\x1b[1;36;40m";
constexpr std::string_view kRed = "\x1b[0;31;40m";
constexpr std::string_view kBrightYellow = "\x1b[1;33;40m";
constexpr std::string_view kBrightWhite = "\x1b[1;37;40m";
constexpr std::string_view kShadowColour = "\x1b[0;30;47m";

// Code page 437 glyphs of the frame.
constexpr char kFullBlock = '\xdb';
constexpr char kDarkShade = '\xb2';
constexpr char kMediumShade = '\xb1';
constexpr char kLightShade = '\xb0';
constexpr char kLowerHalf = '\xdc';
constexpr char kDoubleLine = '\xcd';
constexpr char kShadowGlyph = '\xb1';

constexpr std::string_view kFrameStart = "\x1b[?7h\x1b[40m\x1b[2J";
constexpr std::string_view kFrameEnd = "\x1b[0m";
constexpr std::string_view kSaveCursor = "\x1b[s";
constexpr std::string_view kRestoreCursor = "\x1b[u";

// Cuts first and then pads, so the result is always exactly `width` bytes: "Bob" at 21 gains 18
// blanks, and a 30-byte alias loses its last 9.
std::string Fit(std::string_view text, std::size_t width) {
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

std::string RightAligned(const std::string& digits, std::size_t width) {
  // A value too wide for its column is kept whole behind "%", which makes that row wider than the
  // rest: rank 100 at width 2 gives "%100".
  if (digits.size() > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

std::string RowFields(const PlayerRecord& record) {
  // Both texts go through SanitiseName before they are fitted. The row is 21 alias, 13 money, 4
  // blanks, 10 date, 3 blanks and 4 spins columns.
  return Fit(SanitiseName(record.Alias), kAliasWidth) + BoardMoneyText(record.Money) + "    " +
         Fit(SanitiseName(record.LastDate), kDateWidth) + "   " +
         RightAligned(PlainNumber(RoundHalfEven(record.SpinsTotal)), kSpinsWidth);
}

std::string RankText(int rank) {
  return RightAligned(std::to_string(rank), 2);
}

// Frame rows as cursor moves, colours and glyphs; one entry per escape sequence or glyph, so the
// picture can be cut into pieces anywhere between two entries.
class FrameDrawing {
 public:
  void Add(std::string_view piece) { atoms_.emplace_back(piece); }
  void Glyphs(char glyph, int count) {
    for (int i = 0; i < count; ++i) atoms_.emplace_back(1, glyph);
  }
  void Move(int row, int column) {
    atoms_.push_back("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  }
  void Shadow() {
    Add(kShadowColour);
    Glyphs(kShadowGlyph, 1);
  }

  // The atoms cut into kFramePieces pieces of about equal length.
  std::string Pieces() const {
    std::size_t total = 0;
    for (const std::string& atom : atoms_) total += atom.size();
    std::string joined;
    std::size_t done = 0;
    int piece = 1;
    for (const std::string& atom : atoms_) {
      // A boundary goes in only between atoms, so no escape sequence or glyph is ever split. With
      // 11 pieces and 1100 bytes in all, boundaries fall before the first atoms starting at or
      // past 100, 200 and so on, giving at most 10 boundaries.
      if (piece < kFramePieces && done >= total * piece / kFramePieces) {
        // Saving and then at once restoring the cursor moves nothing, so the boundary leaves the
        // picture as it was.
        joined += std::string(kSaveCursor) + std::string(kRestoreCursor);
        ++piece;
      }
      joined += atom;
      done += atom.size();
    }
    return joined;
  }

 private:
  std::vector<std::string> atoms_;
};

}  // namespace

std::vector<BoardRow> TopTen(const PlayerTable& players) {
  std::vector<BoardRow> rows;
  for (int position = 1; position <= kBoardRows; ++position) {
    // Only the first ten ranked positions are looked at, and a slot number outside 1 to
    // kPlayerSlots is skipped rather than read.
    const int slot = players.RankOrder[position - 1];
    if (slot < 1 || slot > kPlayerSlots) continue;
    const PlayerRecord& record = players.Slot(slot);
    if (!record.Empty() && record.SpinsTotal > 0) {
      // The rank comes from the rows kept so far, not from the position. If position 3 has no
      // spins, position 4 is shown as rank 3 and the board ends with nine rows.
      rows.push_back({static_cast<int>(rows.size()) + 1, slot});
    }
  }
  return rows;
}

std::string BoardMoneyText(std::int32_t money) {
  // The value is widened to 64 bits before it is negated, so the magnitude of -2147483648 fits.
  std::string digits = std::to_string(money < 0 ? -std::int64_t{money} : std::int64_t{money});
  // Commas are inserted from the right end, so each insertion leaves the earlier positions valid:
  // "1234567" becomes "1234,567" and then "1,234,567".
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  // The sign goes on after grouping. "-2,147,483,648" is 14 bytes, too wide for 13 columns, and so
  // comes out as "%-2,147,483,648".
  return RightAligned((money < 0 ? "-" : "") + digits, kMoneyWidth);
}

std::string ScreenRow(int rank, const PlayerRecord& record) {
  return "\x1b[37m " + RankText(rank) + " \x1b[33m" + RowFields(record);
}

std::string TextRow(int rank, const PlayerRecord& record) {
  return std::string(10, ' ') + RankText(rank) + " " + RowFields(record);
}

std::string ScoreboardFrameText() {
  return ScoreboardFrameText(kBannerText);
}

std::string ScoreboardFrameText(std::string_view banner) {
  std::string centred(banner.substr(0, kBannerText.size()));
  // Half of the spare room goes on the left, and resize pads the rest on the right: a 20-byte
  // banner gets 18 blanks before it and 19 after.
  centred.insert(0, (kBannerText.size() - centred.size()) / 2, ' ');
  centred.resize(kBannerText.size(), ' ');
  FrameDrawing frame;
  frame.Add(kFrameStart);
  // Rows 1 to 5: the cyan title banner, its text on row 3.
  for (int row = 1; row <= 5; ++row) {
    frame.Move(row, 1);
    frame.Add(kCyan);
    if (row == 3) {
      // 5 blocks, 4 double lines, 2 blanks, 57 banner columns, 2 blanks, 4 double lines and 4
      // blocks make 78 columns, the same as the other banner rows.
      frame.Glyphs(kFullBlock, 5);
      frame.Add(kBrightYellow);
      frame.Glyphs(kDoubleLine, 4);
      frame.Add(kBrightWhite);
      frame.Add("  ");
      frame.Add(centred);
      frame.Add("  ");
      frame.Add(kBrightYellow);
      frame.Glyphs(kDoubleLine, 4);
      frame.Add(kCyan);
      frame.Glyphs(kFullBlock, 4);
    } else {
      frame.Glyphs(kFullBlock, 78);
    }
    frame.Shadow();
  }
  // Rows 6 to 18: the board's sides; the black interior (columns 10 to 70) is left alone.
  for (int row = 6; row <= 18; ++row) {
    frame.Move(row, 2);
    frame.Add(kCyan);
    frame.Glyphs(kFullBlock, 3);
    frame.Add(" ");
    frame.Add(kRed);
    for (char shade : {kFullBlock, kDarkShade, kMediumShade, kLightShade}) frame.Glyphs(shade, 1);
    // Moves the cursor 61 columns right without drawing, past columns 10 to 70, so the interior
    // stays as the clear screen left it.
    frame.Add("\x1b[61C");
    for (char shade : {kLightShade, kMediumShade, kDarkShade, kFullBlock}) frame.Glyphs(shade, 1);
    frame.Add(kBrightCyan);
    frame.Glyphs(kFullBlock, 1);
    frame.Add(kCyan);
    frame.Glyphs(kFullBlock, 2);
    frame.Shadow();
  }
  // Row 19 the lower border, row 20 its shadow.
  frame.Move(19, 2);
  frame.Add(kCyan);
  // Covers columns 2 to 77, the same span as the side rows, with the shadow in column 78.
  frame.Glyphs(kFullBlock, 76);
  frame.Shadow();
  frame.Move(20, 3);
  frame.Add(kCyan);
  frame.Glyphs(kLowerHalf, 75);
  frame.Shadow();
  frame.Add(kFrameEnd);
  return frame.Pieces();
}

std::vector<std::string> FramePieces(std::string_view frame) {
  const std::string boundary = std::string(kSaveCursor) + std::string(kRestoreCursor);
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (std::size_t cut = frame.find(boundary); cut != std::string_view::npos;
       cut = frame.find(boundary, at)) {
    // Each piece keeps the save sequence, and the next piece starts at the restore. A frame with
    // no boundary comes back as one piece.
    pieces.emplace_back(frame.substr(at, cut + kSaveCursor.size() - at));
    at = cut + kSaveCursor.size();
  }
  pieces.emplace_back(frame.substr(at));
  return pieces;
}

std::string BoardScreenFile(std::string_view frame, const PlayerTable& players,
                            const std::vector<BoardRow>& rows) {
  std::string file = "\x1b[2J";
  for (const std::string& piece : FramePieces(frame)) file += piece + std::string(kLineEnd);
  file += "\x1b[6;10H" + std::string(kBrightWhite) + std::string(kScoreboardHeader);
  file += kLineEnd;
  file += std::string(kBrightYellow) + std::string(kLineEnd);
  for (const BoardRow& row : rows) {
    // Rank 1 lands on screen row 8 and rank 10 on row 17, inside the side rows 6 to 18.
    file += "\x1b[" + std::to_string(7 + row.rank) + ";10H" +
            ScreenRow(row.rank, players.Slot(row.slot)) + std::string(kLineEnd);
  }
  file += "\x1b[20;79H" + std::string(kLineEnd);
  return file;
}

std::string BoardTextFile(const PlayerTable& players, const std::vector<BoardRow>& rows) {
  std::string file = std::string(kScoreboardTitle) + "\n\r" + std::string(kLineEnd);
  // The 9 blanks put "PLAYER" in column 14, the column where TextRow's alias starts (10 blanks, a
  // 2-column rank and 1 blank).
  file += std::string(9, ' ') + std::string(kScoreboardHeader) + std::string(kLineEnd);
  for (const BoardRow& row : rows) {
    file += TextRow(row.rank, players.Slot(row.slot)) + std::string(kLineEnd);
  }
  file += kLineEnd;
  file += std::string(kScoreboardTitle) + std::string(kLineEnd);
  return file;
}

}  // namespace corvreel
