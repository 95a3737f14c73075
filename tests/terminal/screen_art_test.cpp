// The installed screen files as a caller's terminal shows them: the exact bytes ShowScreenFile
// sends are replayed on libvterm, and the picture is checked cell by cell.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cp437_glyphs.h"
#include "door_fixture.h"
#include "terminal/screen_file.h"

namespace corvreel {
namespace {

enum Colour { kDefault = -1, kBlack, kRed, kGreen, kBrown, kBlue, kMagenta, kCyan, kWhite };

struct Cell {
  char32_t ch;
  int fg;
  int bg;
  bool bold;
  bool Blank() const { return ch == U' '; }
};

int ColourIndex(const VTermColor& colour, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) {
    return kDefault;
  }
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;
}

// An 80-column ANSI terminal that counts the lines it scrolls off the top.
class Terminal {
 public:
  explicit Terminal(int rows = 25) : vt_(vterm_new(rows, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.sb_pushline = [](int, const VTermScreenCell*, void* user) {
      ++*static_cast<int*>(user);
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, &scrolled_);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes bytes as the caller's line delivers them, in code page 437.
  void Feed(std::string_view bytes) {
    std::string utf8;
    for (const unsigned char byte : bytes) {
      utf8 += testing::Utf8Of(byte < 0x80 ? char32_t{byte} : testing::kCp437HighHalf[byte - 0x80]);
    }
    vterm_input_write(vt_, utf8.data(), utf8.size());
  }

  // The cell at a 1-based column and row.
  Cell At(int col, int row) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    const char32_t ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    return {ch, ColourIndex(cell.fg, false), ColourIndex(cell.bg, true), cell.attrs.bold != 0};
  }

  // The text of a row, with every line, block and other non-ASCII picture character as "|".
  std::string Row(int row) const {
    std::string text;
    for (int col = 1; col <= 80; ++col) {
      const char32_t ch = At(col, row).ch;
      text += ch < 0x80 ? static_cast<char>(ch) : '|';
    }
    return text;
  }

  int scrolled() const { return scrolled_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  int scrolled_ = 0;
};

struct ScreenArt : testing::DoorTest {
  // What the caller receives when the installed screen file is shown.
  std::string Shown(const std::string& name, std::string_view clear = "Y") {
    std::filesystem::copy_file(std::filesystem::path(CORVREEL_SOURCE_DIR) / "assets" / name,
                               dir / name, std::filesystem::copy_options::overwrite_existing);
    Forget();
    ShowScreenFile(door, name, clear);
    return Caller();
  }
};

struct EveryScreenFile : ScreenArt, ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Installed, EveryScreenFile,
                         ::testing::Values("FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG",
                                           "CORVREEL.INS"));

TEST_P(EveryScreenFile, LeavesTheStatusRowAloneAndNeverScrolls) {
  const std::string bytes = Shown(GetParam());
  Terminal terminal;
  terminal.Feed(bytes);
  EXPECT_EQ(terminal.scrolled(), 0);
  for (int col = 1; col <= 80; ++col) {
    const Cell cell = terminal.At(col, 25);
    EXPECT_TRUE(cell.Blank() && cell.bg == kDefault) << "column " << col;
  }
  // A terminal program that keeps its own status line leaves the caller 24 rows.
  Terminal short_terminal(24);
  short_terminal.Feed(bytes);
  EXPECT_EQ(short_terminal.scrolled(), 0);
}

// The events draw their boxes over the machine and the mugger floods the screen with colour;
// the picture drawn again without clearing must cover all of that.
TEST_P(EveryScreenFile, RepaintsEveryCellOfItsRows) {
  Terminal terminal;
  for (int row = 1; row <= 24; ++row) {
    terminal.Feed("\x1b[" + std::to_string(row) + ";1H\x1b[1;33;45m" + std::string(79, '\x9d'));
  }
  terminal.Feed(Shown(GetParam(), "N"));
  for (int row = 1; row <= 24; ++row) {
    for (int col = 1; col <= 79; ++col) {
      ASSERT_NE(terminal.At(col, row).ch, U'¥') << "column " << col << ", row " << row;
    }
  }
}

// A stretch of cells: blank on a background, or one text in given colours.
struct Area {
  const char* what;
  int col1, col2, row1, row2;
  std::u32string_view text;  // one character for the whole area, or one per column
  int fg, bg;
  bool bold;
};

void ExpectArea(const Terminal& terminal, const Area& area) {
  for (int row = area.row1; row <= area.row2; ++row) {
    for (int col = area.col1; col <= area.col2; ++col) {
      const Cell cell = terminal.At(col, row);
      const std::string where = std::string(area.what) + " at column " + std::to_string(col) +
                                ", row " + std::to_string(row);
      EXPECT_EQ(cell.bg, area.bg) << where;
      if (area.text.empty()) {
        EXPECT_TRUE(cell.Blank()) << where;
        continue;
      }
      const char32_t want = area.text.size() == 1 ? area.text[0] : area.text[col - area.col1];
      EXPECT_EQ(cell.ch, want) << where;
      EXPECT_EQ(cell.fg, area.fg) << where;
      EXPECT_EQ(cell.bold, area.bold) << where;
    }
  }
}

// The game prints into these cells itself. Those it draws only during a spin (lamps, handle) or
// a message (the message row) must look as the game leaves them; the rest must be blank.
TEST_F(ScreenArt, MachineScreenLeavesTheGameItsCells) {
  Terminal terminal;
  terminal.Feed(Shown("CORVREEL.IMG"));
  const Area areas[] = {
      {"dark lamps", 25, 30, 2, 2, U"╔╗╔╗╔╗", kBlack, kCyan, false},
      {"message row frame", 12, 25, 4, 4, U"═", kBlack, kWhite, true},
      {"number window's left edge", 26, 26, 4, 4, U"▐", kBlack, kWhite, true},
      {"number window, top", 27, 29, 4, 4, U"", 0, kBlack, false},
      {"number window's right edge", 30, 30, 4, 4, U"▌", kWhite, kWhite, true},
      {"message row frame", 31, 44, 4, 4, U"═", kBlack, kWhite, true},
      {"reel 1", 16, 18, 7, 7, U"", 0, kBlack, false},
      {"reel 2", 27, 29, 7, 7, U"", 0, kBlack, false},
      {"reel 3", 38, 40, 7, 7, U"", 0, kBlack, false},
      {"handle shaft", 54, 54, 7, 14, U"║", kBlack, kWhite, false},
      {"handle knob", 55, 55, 7, 7, U"", 0, kMagenta, false},
      {"beside the shaft", 55, 55, 8, 14, U"", 0, kBlack, false},
      {"bet and cash", 15, 43, 12, 12, U"", 0, kBlack, false},
      {"coin tray", 12, 44, 16, 16, U"", 0, kBlack, false},
      {"left panel", 7, 20, 19, 21, U"", 0, kBlack, false},
      {"right panel", 36, 49, 19, 21, U"", 0, kBlack, false},
      {"machine number, bottom", 27, 29, 20, 20, U"", 0, kBlack, false},
      {"spins left", 73, 77, 22, 22, U"", 0, kBlack, false},
  };
  for (const Area& area : areas) ExpectArea(terminal, area);
}

// The caller's name goes on row 2 from column INT((78 - L) / 2 + 0.5) and half of it on row 3
// four columns further left: names of up to 60 characters stay between columns 5 and 74.
TEST_F(ScreenArt, FirstScreenKeepsARedBannerForTheName) {
  Terminal terminal;
  terminal.Feed(Shown("FIRST.IMG"));
  ExpectArea(terminal, {"name banner", 5, 74, 2, 3, U"", 0, kRed, false});
}

TEST_F(ScreenArt, NewsScreenLeavesItsPromptBlank) {
  Terminal terminal;
  terminal.Feed(Shown("NEWS.IMG"));
  ExpectArea(terminal, {"room for the prompt", 31, 50, 24, 24, U"", 0, kBlack, false});
}

// The instructions' prompt takes whatever colours the file leaves behind.
TEST_F(ScreenArt, InstructionsPromptIsLegibleInTheFilesColours) {
  Terminal terminal;
  terminal.Feed(Shown("CORVREEL.INS"));
  ExpectArea(terminal, {"room for the prompt", 32, 51, 24, 24, U"", 0, kBlack, false});
  terminal.Feed("\x1b[24;32H< Enter to Proceed >");
  EXPECT_EQ(terminal.Row(24).substr(31, 20), "< Enter to Proceed >");
  const Cell cell = terminal.At(34, 24);
  EXPECT_NE(cell.fg, cell.bg);
}

// Each row's pieces between picture characters, with blanks collapsed.
std::vector<std::string> Pieces(const std::string& row) {
  std::vector<std::string> pieces;
  std::stringstream parts(row);
  std::string part;
  while (std::getline(parts, part, '|')) {
    std::stringstream words(part);
    std::string word, piece;
    while (words >> word) piece += (piece.empty() ? "" : " ") + word;
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

std::vector<std::string> AllPieces(const Terminal& terminal) {
  std::vector<std::string> all;
  for (int row = 1; row <= 24; ++row) {
    for (std::string& piece : Pieces(terminal.Row(row))) all.push_back(std::move(piece));
  }
  return all;
}

TEST_F(ScreenArt, InstructionsExplainEveryKey) {
  Terminal terminal;
  terminal.Feed(Shown("CORVREEL.INS"));
  const std::vector<std::string> pieces = AllPieces(terminal);
  const std::pair<const char*, const char*> keys[] = {
      {"Q", "quit"},     {"C", "change"},     {"B", "bet"},   {"M", "maximum bet"},
      {"ENTER", "spin"}, {"SPACE", "spin"},   {"S", "sound"}, {"T", "sound on"},
      {"H", "help"},     {"V", "scoreboard"},
  };
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  for (const auto& [key, meaning] : keys) {
    // A piece that starts with the key and a blank, and says what the key does after it.
    const std::string starts = lower(key) + " ";
    bool found = false;
    for (const std::string& piece : pieces) {
      const std::string text = lower(piece);
      found = found || (text.starts_with(starts) &&
                        text.find(lower(meaning), starts.size()) != std::string::npos);
    }
    EXPECT_TRUE(found) << key << " " << meaning;
  }
}

TEST_F(ScreenArt, InstructionsShowThePayTable) {
  Terminal terminal;
  terminal.Feed(Shown("CORVREEL.INS"));
  const std::vector<std::string> pieces = AllPieces(terminal);
  const char* const lines[] = {
      "n n n 10 x bet x n",        "n n BAR 7 x bet x n",       "BAR n n 7 x bet x n",
      "n BAR n 7 x bet x n",       "BAR BAR any 5 x bet",       "any BAR BAR 5 x bet",
      "HEARTS HEARTS any 8 x bet", "any HEARTS HEARTS 8 x bet", "CHERRY CHERRY any 3 x bet",
      "any CHERRY CHERRY 3 x bet", "CHERRY any CHERRY 3 x bet", "CHERRY any any 1 x bet",
      "any any CHERRY 1 x bet",    "anything else bet lost",
  };
  for (const char* line : lines) {
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), line), pieces.end()) << line;
  }
  const char* const values[] = {"1 Horseshoe", "2 Cherries", "3 Bar",  "4 Plums", "5 Eight",
                                "6 Seven",     "7 Hearts",   "8 Five", "9 Notes", "10 Dollars"};
  const std::string all = [&] {
    std::string text;
    for (const std::string& piece : pieces) text += piece + "\n";
    return text;
  }();
  for (const char* value : values) EXPECT_NE(all.find(value), std::string::npos) << value;
}

}  // namespace
}  // namespace corvreel
