// A visit on a terminal whose own background is white (xterm's default): the door draws every
// glyph on a background it sets itself, so nothing it shows falls on the terminal's default
// background, where bright reels, numbers and texts would be unreadable and its blanks would
// show as holes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/visit_fixture.h"
#include "game/events.h"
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

constexpr int kSpins = 32;

// A caller's terminal showing black on white where the door sets no colour.
struct WhiteTerminal : VtermScreen {
  WhiteTerminal() : VtermScreen(/*utf8=*/true) {
    VTermColor black, white;
    vterm_color_rgb(&black, 0, 0, 0);
    vterm_color_rgb(&white, 255, 255, 255);
    SetDefaultColours(black, white);
  }
  // The cells (up to five) the door wrote, a glyph or a blank, that show the terminal's own
  // background: a blank there is a white hole in the door's black. Cells never written (or
  // erased) are not the door's drawing.
  std::string GlyphsOnDefault() const {
    std::ostringstream found;
    int count = 0;
    for (int row = 1; row <= rows() && count < 5; ++row) {
      for (int column = 1; column <= columns() && count < 5; ++column) {
        const Cell cell = At(column, row);
        if (cell.chars.empty() || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
          continue;
        }
        ++count;
        found << "[column " << column << ", row " << row << ": U+" << std::hex
              << static_cast<unsigned>(cell.chars[0]) << std::dec << "] ";
      }
    }
    return found.str();
  }
};

// A new player's visit: the bank, the three sound modes in turn, the instructions, 32 spins (with
// the casino's events as they come), then Q, the scoreboard and last month's board, which is not
// there.
std::string VisitWithSpins() {
  VisitRig rig("light_background");
  rig.Write("CORVREEL.CFG", Config().Text());
  rig.Write("DOOR.SYS", DoorSys("COM1:", "38400", "Ann Lee", "45", "GR"));
  std::vector<testing::Answer> answers = {
      {prompt::kSound, "\r"},    {prompt::kNews, "\r"},     {prompt::kMusic, "Y"},
      {prompt::kSoundTest, "Y"}, {prompt::kAlias, "ann\r"}, {prompt::kBank, "1000\r"},
      {prompt::kMenu, "B10\r"},  {prompt::kMenu, "S"},      {prompt::kMenu, "S"},
      {prompt::kMenu, "S"},      {prompt::kMenu, "H"},      {prompt::kNews, "\r"},
  };
  for (int spin = 0; spin < kSpins; ++spin) answers.push_back({prompt::kMenu, "\r"});
  answers.push_back({prompt::kMenu, "Q"});
  answers.push_back({prompt::kLastMonth, "Y"});
  answers.push_back({"Sorry, No Last Month's ScoreBoard Available..", "\r"});
  rig.person.Answers(answers);
  EXPECT_EQ(rig.Run(""), 0);
  return rig.Caller();
}

TEST(LightBackground, NoGlyphOfAVisitFallsOnTheTerminalsDefaultBackground) {
  const std::string shown = WithoutMusic(VisitWithSpins());
  ASSERT_NE(shown.find(TipScreen()), std::string::npos) << "the visit met no event";
  ASSERT_NE(shown.find("SOUND EFFECTS OFF!"), std::string::npos);
  ASSERT_NE(shown.find("No Last Month's ScoreBoard"), std::string::npos);

  WhiteTerminal caller;
  // Every picture the caller sees: the screen is looked at before each cursor move.
  const std::vector<std::size_t> moves = Moves(shown);
  ASSERT_GE(moves.size(), 258u * kSpins);
  std::size_t at = 0;
  for (std::size_t move = 0; move <= moves.size(); ++move) {
    const std::size_t end = move < moves.size() ? moves[move] : shown.size();
    caller.Feed(AsCp437Terminal(std::string_view(shown).substr(at, end - at)));
    const std::string faults = caller.GlyphsOnDefault();
    ASSERT_EQ(faults, "") << "before the cursor move at byte " << end;
    at = end;
  }
}

// The events a visit seldom meets, each box drawn as the visit draws it, on a screen the
// terminal cleared to its own background.
TEST(LightBackground, EveryEventBoxAndItsShadowStandOnTheDoorsOwnBackground) {
  for (const std::string& box : {TipScreen(), SweepstakesScreen(), MuggerScreen()}) {
    WhiteTerminal caller;
    caller.Feed("\x1b[2J" + AsCp437Terminal(box));
    EXPECT_EQ(caller.GlyphsOnDefault(), "") << box.substr(0, 40);
  }
}

}  // namespace
}  // namespace corvreel
