// A whole visit on a UTF-8 terminal looks, cell by cell, as the same visit does on a code page
// 437 terminal: the caller's bytes of both visits are replayed on libvterm, the code page 437
// ones through the page's table as a BBS terminal draws them, and every screen is compared
// before it is cleared, and the last one at the end.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/visit_fixture.h"
#include "replayed_screens.h"
#include "text_shape.h"
#include "vterm_screen.h"

namespace corvreel {
namespace {

using testing::Answer;
using testing::AsCp437Terminal;
using testing::Config;
using testing::DoorSys;
using testing::Moves;
using testing::ValidUtf8;
using testing::VisitRig;
using testing::VtermScreen;
using testing::WithoutMusic;
namespace prompt = testing::prompt;

// Every cell of the two screens the same: characters, colours and attributes.
void ExpectSameScreens(const VtermScreen& utf8, const VtermScreen& cp437, const std::string& when) {
  int differences = 0;
  for (int row = 1; row <= utf8.rows() && differences < 5; ++row) {
    for (int column = 1; column <= utf8.columns() && differences < 5; ++column) {
      const VtermScreen::Cell a = utf8.At(column, row), b = cp437.At(column, row);
      const bool same = a.chars == b.chars && vterm_color_is_equal(&a.fg, &b.fg) &&
                        vterm_color_is_equal(&a.bg, &b.bg) && a.attrs.bold == b.attrs.bold &&
                        a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse;
      if (!same) {
        ++differences;
        ADD_FAILURE() << when << ": column " << column << ", row " << row << " differs";
      }
    }
  }
}

// A new caller with an accented name, among players whose names hold code page 437 letters too:
// the initiation with music, four spins, the instructions, this month's and last month's
// scoreboards, and the end of the visit.
std::string CallersBytes(CharsetChoice charset, const std::string& name) {
  VisitRig rig(name);
  rig.Write("CORVREEL.CFG", Config().Text());
  rig.Write("DOOR.SYS", DoorSys("COM1:", "38400", "Jos\x82 M\x81ller", "45", "GR"));
  rig.Write("Player.$$$",
            "12-01-1994\r\n"
            "REN\x90\x45 D\x8eRR,D\x8eRR \x9d, 25300, 212, 0,12-08-1994,Y\r\n"
            "JOHN SMITH,SMITTY, 400, 35, 12,12-09-1994,N\r\n");
  rig.Write("BLTG.LMO",
            "\x1b[2J\x1b[1;33m\xc9\xcd\xcd LAST MONTH \xcd\xcd\xbb\r\n"
            "\xba 1 \x84LVA \x03 $9,000 \xba\r\n\xc8\xcd\xcd\xcd\xcd\xcd\xbc\r\n");
  rig.door.caller_settings.charset = charset;
  rig.person.Answers({
      {prompt::kSound, "\r"},
      {prompt::kNews, "\r"},
      {prompt::kMusic, "Y"},
      {prompt::kSoundTest, "Y"},
      {prompt::kAlias, "ace\r"},
      {prompt::kBank, "400\r"},
      {prompt::kMenu, "B10\r"},
      {prompt::kMenu, "\r"},
      {prompt::kMenu, "\r"},
      {prompt::kMenu, "\r"},
      {prompt::kMenu, "\r"},
      {prompt::kMenu, "H"},
      {prompt::kNews, "\r"},
      {prompt::kMenu, "V"},
      {prompt::kLastMonth, "Y"},
      {"<Enter>", "\r"},
      {prompt::kMenu, "Q"},
      {prompt::kLastMonth, "N"},
  });
  EXPECT_EQ(rig.Run(""), 0);
  return rig.Caller();
}

TEST(Utf8Visit, LooksCellByCellAsTheCodePage437Visit) {
  const std::string cp437 = CallersBytes(CharsetChoice::kCp437, "cp437");
  const std::string utf8 = CallersBytes(CharsetChoice::kUtf8, "utf8");
  ASSERT_TRUE(ValidUtf8(utf8));
  // The visit shows what code page 437 draws below 32 and above 127.
  for (const char* glyph : {"♥", "♫", "Ä", "¥", "╔", "█", "░"}) {
    EXPECT_NE(utf8.find(glyph), std::string::npos) << glyph;
  }
  EXPECT_NE(utf8.find("JOSé MüLLER"), std::string::npos);
  EXPECT_NE(utf8.find("\x1b[24;1H\x1b[MBO3L44F\x0e\r"), std::string::npos);  // music as it was

  const std::string utf8_shown = WithoutMusic(utf8), cp437_shown = WithoutMusic(cp437);
  const std::vector<std::size_t> utf8_moves = Moves(utf8_shown), cp437_moves = Moves(cp437_shown);
  ASSERT_EQ(utf8_moves.size(), cp437_moves.size());
  ASSERT_GE(utf8_moves.size(), 1000u);

  VtermScreen utf8_screen(/*utf8=*/true), cp437_screen(/*utf8=*/true);
  std::size_t utf8_at = 0, cp437_at = 0;
  for (std::size_t move = 0; move <= utf8_moves.size(); ++move) {
    const std::size_t utf8_end = move < utf8_moves.size() ? utf8_moves[move] : utf8_shown.size();
    const std::size_t cp437_end =
        move < cp437_moves.size() ? cp437_moves[move] : cp437_shown.size();
    utf8_screen.Feed(std::string_view(utf8_shown).substr(utf8_at, utf8_end - utf8_at));
    cp437_screen.Feed(
        AsCp437Terminal(std::string_view(cp437_shown).substr(cp437_at, cp437_end - cp437_at)));
    ExpectSameScreens(utf8_screen, cp437_screen, "before move " + std::to_string(move));
    utf8_at = utf8_end;
    cp437_at = cp437_end;
  }
}

}  // namespace
}  // namespace corvreel
