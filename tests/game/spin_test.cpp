#include "game/spin.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "door_fixture.h"
#include "forced_rolls.h"
#include "game/reels.h"
#include "game/screen_texts.h"

namespace corvreel {
namespace {

using testing::StateGiving;

constexpr int C = symbol::kCherries, B = symbol::kBar, P = symbol::kPlums, E = symbol::kEight,
              H = symbol::kHearts, N = symbol::kNotes, D = symbol::kDollars;

// Reel windows as cursor moves: row 7, columns 16, 27 and 38.
constexpr std::string_view kWindows[3] = {"\x1b[7;16H", "\x1b[7;27H", "\x1b[7;38H"};
constexpr int kColumns[3] = {16, 27, 38};

std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Symbol n placed in the window at `column` of row 7, byte for byte: the cursor moved to the
// window, then the symbol; the hearts and the note drawn over blanks with the cursor set before
// and after them, so that a terminal drawing nothing for 0x03 and 0x0E leaves every other cell
// in place. The empty symbol 0 sends nothing.
std::string Placed(int n, int column) {
  const auto at = [](int c) { return "\x1b[7;" + std::to_string(c) + "H"; };
  const std::string texts[12] = {
      "",
      "\x1b[1;33;40m \xea ",
      "\x1b[0;32;40m\xc0\x1b[1;31m8o",
      "\x1b[1;37;40mBAR",
      "\x1b[0;32;40m\xc0\x1b[1;35m8o",
      "\x1b[0;35;40m\xfe\x1b[1;37m8\x1b[0;35;40m\xfe",
      "\x1b[1;36;40m\xfe\x1b[31m7\x1b[36m\xfe",
      "\x1b[1;31;40m   " + at(column) + "\x03\x03\x03" + at(column + 3),
      "\x1b[1;33;40m\xfe\x1b[37m5\x1b[33m\xfe",
      "\x1b[1;34;40m\xf0\x1b[37m " + at(column + 1) + "\x0e" + at(column + 2) + "\x1b[34m\xf0",
      "\x1b[1;32;40m$$$",
      "\x1b[1;37;40mBAR",
  };
  return n == 0 ? "" : at(column) + texts[n];
}

using testing::Count;

struct SpinTest : testing::DoorTest {
  SpinTest() {
    PrepareScreenTexts(state);
    state.MachineNo = 5;
    state.SoundMode = "N";
    state.ExitReason = "\r";
    state.SpeedFactor = 0;
    state.Cash = 1000;
    state.Bet = 100;
  }
  // What reel 1, 2 or 3 shows after the spin: the last symbol placed in its window.
  std::string FinalSymbolIn(int reel) {
    const std::string out = Caller();
    const int column = kColumns[reel];
    for (std::size_t at = out.rfind(kWindows[reel]); at != std::string::npos;
         at = at == 0 ? std::string::npos : out.rfind(kWindows[reel], at - 1)) {
      for (int n = 1; n <= 10; ++n) {
        if (out.compare(at, Placed(n, column).size(), Placed(n, column)) == 0) return Symbol(n);
      }
    }
    return "?";
  }
  std::string Symbol(int n) { return state.ReelSymbols[n]; }
};

TEST_F(SpinTest, PlacesEverySymbolOfEveryFrameAtItsWindow) {
  // Draws: FirstDraw, then reels 1, 2 and 3 (Hearts, Notes, Hearts), then the loss's tray draw.
  machine.random.state = StateGiving({0, H, N, H, 4});
  SpinReels(door);
  // Reel 1: frames 1 to 10, twelve times over, the windows showing i, i + 1 and i.
  std::string reel1;
  for (int i = 1; i <= 10; ++i) reel1 += Placed(i, 16) + Placed(i + 1, 27) + Placed(i, 38);
  // Reel 2: frames 1 to 8, six times; the right window shows i - 1, nothing for the empty 0.
  std::string reel2 = Placed(1, 27);
  for (int i = 2; i <= 8; ++i) reel2 += Placed(i, 27) + Placed(i - 1, 38);
  // Reel 3: frames 1 to 10, nine times.
  std::string reel3;
  for (int i = 1; i <= 10; ++i) reel3 += Placed(i, 38);
  const std::string frames = Repeat(reel1, 12) + Placed(H, 16) + Repeat(reel2, 6) + Placed(N, 27) +
                             Repeat(reel3, 9) + Placed(H, 38);
  EXPECT_NE(Caller().find(frames), std::string::npos);
  EXPECT_EQ(FinalSymbolIn(0), Symbol(H));
  EXPECT_EQ(FinalSymbolIn(1), Symbol(N));
  EXPECT_EQ(FinalSymbolIn(2), Symbol(H));
  EXPECT_EQ(Caller(), Console());
}

TEST_F(SpinTest, StopsOnTheDrawsAndTakesTheStakeOfALoss) {
  // Draws: FirstDraw, then reels 1, 2 and 3, then the loss's tray draw.
  machine.random.state = StateGiving({0, P, C, E, 4});
  SpinReels(door);
  const std::string out = Caller();
  EXPECT_EQ(FinalSymbolIn(0), Symbol(P));
  EXPECT_EQ(FinalSymbolIn(1), Symbol(C));
  EXPECT_EQ(FinalSymbolIn(2), Symbol(E));
  // Cherries in the middle alone lose the stake; the loss blanks tray cells at 3 x 4 + 11.
  EXPECT_EQ(state.Cash, 900);
  EXPECT_EQ(Count(out, "YOU JUST WON"), 0u);
  EXPECT_NE(out.find("\x1b[16;23H\x1b[0;1;30;40m  "), std::string::npos);
  EXPECT_EQ(out, Console());
}

TEST_F(SpinTest, HandleGoesDownAndComesBackUp) {
  machine.random.state = StateGiving({0, P, C, E});
  SpinReels(door);
  const std::string out = Caller();
  std::string down = "\x1b[30;45m";
  for (int row = 7; row <= 14; ++row) down += "\x1b[" + std::to_string(row) + ";54H  ";
  std::string up = "\x1b[14;54H\x1b[30;47m\xba\x1b[40m ";
  for (int row = 13; row >= 8; --row) {
    up += "\x1b[" + std::to_string(row) + ";54H\x1b[30;47m\xba\x1b[40m ";
  }
  up += "\x1b[7;54H\x1b[30;47m\xba";
  EXPECT_EQ(out.substr(0, down.size() + up.size()), down + up);
}

struct WinCase {
  std::int32_t bet;
  std::vector<int> draws;  // FirstDraw, reels 1 to 3
  bool hot;
  std::int32_t won;
  const char* message;  // at its column of row 4
};

class SpinWinTest : public SpinTest, public ::testing::WithParamInterface<WinCase> {};

TEST_P(SpinWinTest, PaysAndCentresTheWinMessage) {
  const WinCase& w = GetParam();
  state.Bet = w.bet;
  state.Cash = 20000;
  state.HotSpin = w.hot ? "Y" : "N";
  machine.random.state = StateGiving(w.draws);
  SpinReels(door);
  EXPECT_EQ(state.Cash, 20000 + w.won);
  EXPECT_NE(Caller().find(w.message), std::string::npos) << w.message;
  EXPECT_EQ(state.WinFlashes, 0);
  EXPECT_EQ(state.HotSpin, "N");
}

INSTANTIATE_TEST_SUITE_P(
    Wins, SpinWinTest,
    ::testing::Values(
        WinCase{1, {0, C, P, E}, false, 1, "\x1b[4;20H\x1b[5;1;33m YOU JUST WON $1! "},
        WinCase{500, {0, P, E, C}, false, 500, "\x1b[4;19H\x1b[5;1;33m YOU JUST WON $500! "},
        // A hot spin lands all three reels on FirstDraw whatever the reels drew.
        WinCase{10000,
                {D, P, E, C},
                true,
                1000000,
                "\x1b[4;16H\x1b[5;1;33m YOU JUST WON $1,000,000! "}));

TEST_F(SpinTest, HotSpinShowsFirstDrawOnEveryReel) {
  state.HotSpin = "Y";
  machine.random.state = StateGiving({B, P, E, C});
  SpinReels(door);
  for (int reel = 0; reel < 3; ++reel) EXPECT_EQ(FinalSymbolIn(reel), Symbol(B)) << reel;
  EXPECT_EQ(state.Cash, 1000 + 30 * 100);
  EXPECT_EQ(state.HotSpin, "N");
}

TEST_F(SpinTest, HotKeyDuringReelOneForcesOnlyTheLaterReels) {
  door.keys().on_f3 = [this] { state.HotSpin = "Y"; };
  // The handle takes under half a second and reel 1 turns for over a second after its draw,
  // so F3 one second into the spin comes in while reel 1 turns.
  state.SpeedFactor = 7;
  machine.input.Local(std::string("\0=", 2), 1.0, true);
  machine.random.state = StateGiving({D, C, P, E});
  SpinReels(door);
  EXPECT_EQ(FinalSymbolIn(0), Symbol(C));
  EXPECT_EQ(FinalSymbolIn(1), Symbol(D));
  EXPECT_EQ(FinalSymbolIn(2), Symbol(D));
  EXPECT_EQ(state.HotSpin, "N");
}

TEST_F(SpinTest, SlowPullDrawsOnceMoreAndPausesTheHandle) {
  state.ExitReason = " ";
  // With SPACE the third draw is reel 1, so the reels show draws 3 to 5.
  machine.random.state = StateGiving({0, E, P, C, E});
  const double start = machine.clock.Monotonic();
  SpinReels(door);
  EXPECT_EQ(FinalSymbolIn(0), Symbol(P));
  EXPECT_EQ(FinalSymbolIn(1), Symbol(C));
  EXPECT_EQ(FinalSymbolIn(2), Symbol(E));
  // Down: 8 pauses of 3 ticks; up: 8 of one tick and 8 more of one tick; the first tick of
  // each may be partial. No frame pauses at SpeedFactor 0.
  const double ticks = (machine.clock.Monotonic() - start) * kTicksPerSecond;
  EXPECT_GT(ticks, 32);
  EXPECT_LE(ticks, 40.001);
}

TEST_F(SpinTest, FastPullPausesOnlyWhileTheHandleComesUp) {
  machine.random.state = StateGiving({0, P, C, E});
  const double start = machine.clock.Monotonic();
  SpinReels(door);
  const double ticks = (machine.clock.Monotonic() - start) * kTicksPerSecond;
  EXPECT_GT(ticks, 7);
  EXPECT_LE(ticks, 8.001);
}

TEST_F(SpinTest, LocalSpinAtSpeedFactorSevenTakesAboutThreeSeconds) {
  MakeLocal();
  state.SpeedFactor = 7;
  machine.random.state = StateGiving({0, P, C, E});
  const double start = machine.clock.Monotonic();
  SpinReels(door);
  const double seconds = machine.clock.Monotonic() - start;
  EXPECT_GT(seconds, 2.5);
  EXPECT_LT(seconds, 3.5);
}

TEST_F(SpinTest, WinCyclesLightTheLampsAndFillTheTray) {
  state.Bet = 1;
  // Cherries on reel 1 alone: three cycles, drawing 1, 2 and 9 for the tray.
  machine.random.state = StateGiving({0, C, P, E, 1, 2, 9});
  SpinReels(door);
  const std::string out = Caller();
  EXPECT_EQ(Count(out, "\x1b[2;25H\x1b[5;1;33;40m\xb2\xdb\xb2\xdb\xb2\xdb"), 3u);
  // Each cycle draws a piece and puts the previous draw's piece after it.
  EXPECT_NE(out.find("\x1b[16;14H\x1b[0;40m-\xcd_" + state.TrayPieces[E - 1]), std::string::npos);
  EXPECT_NE(out.find("\x1b[16;17H\x1b[0;40m_\xcd_-\xcd_"), std::string::npos);
  EXPECT_NE(out.find("\x1b[16;38H\x1b[0;40m_\xcd_"), std::string::npos);  // 9 adds nothing
  // Then the lamps go dark and the message row shows the machine again.
  EXPECT_NE(out.find("\x1b[2;25H\x1b[0;0;30;46m\xc9\xbb\xc9\xbb\xc9\xbb\x1b[0m\x1b[4;12H" +
                     state.MessageRowFrame + "\x1b[4;27H\x1b[1;36;40m 5"),
            std::string::npos);
}

TEST_F(SpinTest, MusicModeSendsEveryTuneInOrder) {
  state.SoundMode = "Y";
  state.Bet = 1;
  machine.random.state = StateGiving({0, C, P, E});
  SpinReels(door);
  const std::string out = Caller();
  std::string tunes;
  for (std::size_t at = out.find("\x1b[24;1H\x1b[M"); at != std::string::npos;
       at = out.find("\x1b[24;1H\x1b[M", at + 1)) {
    tunes += out.substr(at + 9, out.find('\x0e', at) - at - 9) + "|";
  }
  EXPECT_EQ(tunes,
            "MBO0T255L22CDEFGAB>C|MBO1T55L64CP64|MBO1T55L64EP64|MBO2T55L64CP64|"
            "MFO0T180L34A>A>A>ABCDEFGO0T180L34A>A>A>ABCDEFG|"
            "MFO0T180L34A>A>A>ABCDEFGO0T180L34A>A>A>ABCDEFG|"
            "MFO0T180L34A>A>A>ABCDEFGO0T180L34A>A>A>ABCDEFG|"
            "MBO2T150L16GP64>L20CP64EP64L6GP64L16EP64L3GL64P64|");
}

TEST_F(SpinTest, BellModeRingsOnlyInCelebrationCycles) {
  state.SoundMode = "B";
  state.Bet = 1;
  machine.random.state = StateGiving({0, C, P, E});  // a win of three cycles
  SpinReels(door);
  EXPECT_EQ(Count(Caller(), "\x07"), 9u);
  EXPECT_EQ(Count(Caller(), "\x1b[24;1H"), 0u);

  Forget();
  machine.random.state = StateGiving({0, P, C, E});  // a loss
  SpinReels(door);
  EXPECT_EQ(Count(Caller(), "\x07"), 0u);
}

// A caller who hangs up anywhere in a spin keeps it: the reels still to fall are drawn unseen,
// in the order the spin draws them, and paid as the whole spin pays; a hot spin stays hot.
TEST_F(SpinTest, AHangUpAnywhereInTheSpinKeepsWhatTheWholeSpinPays) {
  struct Case {
    std::vector<int> draws;  // FirstDraw, reels 1 to 3
    bool hot;
    std::int32_t cash_after;
  };
  state.SpeedFactor = 1;  // every frame goes out in a write of its own
  for (const Case& spin :
       {Case{{0, C, C, B}, false, 1000 + 7 * 100 * C}, Case{{0, P, C, E}, false, 1000 - 100},
        Case{{B, P, E, C}, true, 1000 + 10 * 100 * B}}) {
    const std::uint32_t seed = StateGiving(spin.draws);
    machine.link.writes = 0;
    state.Cash = 1000;
    state.HotSpin = spin.hot ? "Y" : "N";
    machine.random.state = seed;
    SpinReels(door);
    ASSERT_EQ(state.Cash, spin.cash_after);
    const int writes = machine.link.writes;
    ASSERT_GT(writes, 258);
    // In the handle, in each reel's turning, as the last reel stops, in the presentation.
    for (const int cut : {0, 5, 100, 150, 240, writes - 1}) {
      SCOPED_TRACE(cut);
      machine.link.writes = 0;
      machine.link.hang_up_after = cut;
      state.Cash = 1000;
      state.HotSpin = spin.hot ? "Y" : "N";
      machine.random.state = seed;
      bool gone = false;
      try {
        SpinReels(door);
      } catch (const Failure& failure) {
        gone = failure.caller_gone;
      }
      EXPECT_TRUE(gone);
      EXPECT_EQ(state.Cash, spin.cash_after);
      EXPECT_EQ(state.WinFlashes, 0);
      EXPECT_EQ(state.HotSpin, "N");
    }
    machine.link.hang_up_after = -1;
  }
}

TEST(WinMessageTest, GroupsThousandsWithCommas) {
  EXPECT_EQ(GroupedDollars(5), "5");
  EXPECT_EQ(GroupedDollars(999), "999");
  EXPECT_EQ(GroupedDollars(1000), "1,000");
  EXPECT_EQ(GroupedDollars(1234567), "1,234,567");
  EXPECT_EQ(GroupedDollars(2147483647), "2,147,483,647");
}

}  // namespace
}  // namespace corvreel
