// A visit's spins on a terminal that draws nothing for the heart (0x03) and the note (0x0E) and
// does not move the cursor for them, as a host or luit translating the PC set for a UTF-8 caller
// leaves them: every other cell shows what a PC-set terminal shows, at every cursor move of
// every spin, and the cells of hearts and notes are blank there instead of the symbol that stood
// in the window before.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/visit_fixture.h"
#include "replayed_screens.h"
#include "vterm_screen.h"

namespace corvreel {
namespace {

using testing::AsCp437Terminal;
using testing::Config;
using testing::DoorSys;
using testing::Moves;
using testing::VisitRig;
using testing::VtermScreen;
using testing::WithoutMusic;
namespace prompt = testing::prompt;

constexpr int kSpins = 24;

// A new player's visit: 24 spins at a stake of 10, fast and slow pulls in turn, then Q.
std::string VisitWithSpins() {
  VisitRig rig("glyphless");
  rig.Write("CORVREEL.CFG", Config().Text());
  rig.Write("DOOR.SYS", DoorSys("COM1:", "38400", "Ann Lee", "45", "GR"));
  std::vector<testing::Answer> answers = {
      {prompt::kSound, "\r"},    {prompt::kNews, "\r"},     {prompt::kMusic, "Y"},
      {prompt::kSoundTest, "Y"}, {prompt::kAlias, "ann\r"}, {prompt::kBank, "1000\r"},
      {prompt::kMenu, "B10\r"},
  };
  for (int spin = 0; spin < kSpins; ++spin)
    answers.push_back({prompt::kMenu, spin % 2 ? " " : "\r"});
  answers.push_back({prompt::kMenu, "Q"});
  answers.push_back({prompt::kLastMonth, "N"});
  rig.person.Answers(answers);
  EXPECT_EQ(rig.Run(""), 0);
  return rig.Caller();
}

bool Blank(const VtermScreen::Cell& cell) {
  return cell.chars.empty() || cell.chars == U" ";
}

// The glyphless terminal's screen against the PC set's: the same cell everywhere, but a blank in
// the same background where the PC set shows a heart or a note. Returns the hearts and notes seen.
int ExpectSameBarHeartsAndNotes(const VtermScreen& glyphless, const VtermScreen& pc,
                                const std::string& when) {
  int low_glyphs = 0, differences = 0;
  for (int row = 1; row <= pc.rows() && differences < 5; ++row) {
    for (int column = 1; column <= pc.columns() && differences < 5; ++column) {
      const VtermScreen::Cell a = glyphless.At(column, row), b = pc.At(column, row);
      bool same = vterm_color_is_equal(&a.bg, &b.bg);
      if (b.chars == U"♥" || b.chars == U"♫") {
        ++low_glyphs;
        same = same && Blank(a);
      } else {
        same = same && a.chars == b.chars && vterm_color_is_equal(&a.fg, &b.fg) &&
               a.attrs.bold == b.attrs.bold && a.attrs.blink == b.attrs.blink &&
               a.attrs.reverse == b.attrs.reverse;
      }
      if (!same) {
        ++differences;
        ADD_FAILURE() << when << ": column " << column << ", row " << row << " differs";
      }
    }
  }
  return low_glyphs;
}

TEST(GlyphlessTerminal, ShowsEveryOtherCellOfEverySpinAsThePcSetDoes) {
  const std::string shown = WithoutMusic(VisitWithSpins());
  ASSERT_EQ(shown.find("\x1b[M"), std::string::npos);
  ASSERT_NE(shown.find('\x03'), std::string::npos);
  ASSERT_NE(shown.find('\x0e'), std::string::npos);

  const std::vector<std::size_t> moves = Moves(shown);
  // Every frame of every spin moves the cursor at least once: 258 frames a spin.
  ASSERT_GE(moves.size(), 258u * kSpins);
  VtermScreen glyphless(/*utf8=*/true), pc(/*utf8=*/true);
  int menus_shown = 0, menus_with_hearts_or_notes = 0;
  std::size_t at = 0;
  for (std::size_t move = 0; move <= moves.size(); ++move) {
    const std::size_t end = move < moves.size() ? moves[move] : shown.size();
    const std::string_view piece = std::string_view(shown).substr(at, end - at);
    glyphless.Feed(AsCp437Terminal(piece, "\x03\x0e"));
    pc.Feed(AsCp437Terminal(piece));
    const int low_glyphs = ExpectSameBarHeartsAndNotes(
        glyphless, pc,
        "after menu " + std::to_string(menus_shown) + ", move " + std::to_string(move));
    // The menu asks for a key after each spin: the reels show its result.
    if (shown.compare(end, prompt::kMenu.size(), prompt::kMenu) == 0) {
      ++menus_shown;
      if (low_glyphs > 0) ++menus_with_hearts_or_notes;
    }
    at = end;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GE(menus_shown, kSpins);
  // Some spins stopped on hearts or notes.
  EXPECT_GE(menus_with_hearts_or_notes, 3);
}

}  // namespace
}  // namespace corvreel
