#include "game/screen_texts.h"

#include <gtest/gtest.h>

#include "game/events.h"
#include "game/reels.h"

namespace corvreel {
namespace {

TEST(ScreenTextsTest, PreparesTunesBoxesAndMachinePieces) {
  SessionState s;
  PrepareScreenTexts(s);
  EXPECT_EQ(s.ClickTune, "MBO3L44F");
  EXPECT_EQ(s.WelcomeTune, "MBO1T150L16ABCDEFG>ABCDEFG>ABCDEFG>ABCDEFL2G");
  EXPECT_EQ(s.MenuTune, "MFO4T255L64ABCDEFG");
  EXPECT_EQ(s.HandleTune, "MBO0T255L22CDEFGAB>C");
  EXPECT_EQ(s.ReelStopTune1, "MBO1T55L64CP64");
  EXPECT_EQ(s.ReelStopTune2, "MBO1T55L64EP64");
  EXPECT_EQ(s.ReelStopTune3, "MBO2T55L64CP64");
  EXPECT_EQ(s.WinTune, "MFO0T180L34A>A>A>ABCDEFGO0T180L34A>A>A>ABCDEFG");
  EXPECT_EQ(s.FanfareTune, "MBO2T150L16GP64>L20CP64EP64L6GP64L16EP64L3GL64P64");
  EXPECT_EQ(s.MuggerTune, "MBO3L32EP64GP64A");
  EXPECT_EQ(s.MuggerScreen, MuggerScreen());
  EXPECT_EQ(s.SweepstakesScreen, SweepstakesScreen());
  EXPECT_EQ(s.TipScreen, TipScreen());
  EXPECT_EQ(s.MessageRowFrame, MessageRowFrame());
  EXPECT_EQ(s.ReelSymbols, ReelSymbols());
  EXPECT_EQ(s.TrayPieces, TrayPieces());
}

}  // namespace
}  // namespace corvreel
