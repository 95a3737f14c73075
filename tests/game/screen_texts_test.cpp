#include "game/screen_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/events.h"
#include "game/reels.h"
#include "terminal/music.h"

namespace corvreel {
namespace {

// Each of the ten tunes is music a terminal can play, none stands in for another, and each has
// the part the game gives it: the game waits for the menu and win tunes, the others play under
// the screen, and the reels stop on a rising note, reel by reel.
TEST(ScreenTextsTest, EveryTuneIsItsOwnPlayableMusic) {
  SessionState s;
  PrepareScreenTexts(s);
  const struct {
    const char* name;
    const std::string& text;
    bool waited_for;
  } tunes[] = {
      {"click", s.ClickTune, false},
      {"welcome", s.WelcomeTune, false},
      {"menu", s.MenuTune, true},
      {"handle", s.HandleTune, false},
      {"reel stop 1", s.ReelStopTune1, false},
      {"reel stop 2", s.ReelStopTune2, false},
      {"reel stop 3", s.ReelStopTune3, false},
      {"win", s.WinTune, true},
      {"fanfare", s.FanfareTune, false},
      {"mugger", s.MuggerTune, false},
  };
  std::set<std::string> texts;
  for (const auto& tune : tunes) {
    SCOPED_TRACE(tune.name);
    const Tune played = ParseTune(tune.text);
    ASSERT_FALSE(played.notes.empty());
    EXPECT_GT(played.notes[0].hz, 0);
    EXPECT_EQ(played.foreground, tune.waited_for);
    EXPECT_TRUE(texts.insert(tune.text).second) << "the same as another tune";
  }
  const double first = ParseTune(s.ReelStopTune1).notes[0].hz;
  const double second = ParseTune(s.ReelStopTune2).notes[0].hz;
  const double third = ParseTune(s.ReelStopTune3).notes[0].hz;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

TEST(ScreenTextsTest, PreparesTheBoxesAndMachinePieces) {
  SessionState s;
  PrepareScreenTexts(s);
  EXPECT_EQ(s.MuggerScreen, MuggerScreen());
  EXPECT_EQ(s.SweepstakesScreen, SweepstakesScreen());
  EXPECT_EQ(s.TipScreen, TipScreen());
  EXPECT_EQ(s.MessageRowFrame, MessageRowFrame());
  EXPECT_EQ(s.ReelSymbols, ReelSymbols());
  EXPECT_EQ(s.TrayPieces, TrayPieces());
}

}  // namespace
}  // namespace corvreel
