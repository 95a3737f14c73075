#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "door_fixture.h"
#include "platform/fake/fake_platform.h"
#include "terminal/music.h"

namespace corvreel {
namespace {

using testing::DoorTest;

TEST_F(DoorTest, GotoXYWritesRowThenColumn) {
  door.GotoXY(66, 4);
  EXPECT_EQ(Caller(), "\x1b[4;66H");
  EXPECT_EQ(Console(), "\x1b[4;66H");
}

TEST_F(DoorTest, SendTextReachesBothScreensByteForByte) {
  door.SendText("\xc9\xcd\xbb\x03\x0e");
  EXPECT_EQ(Caller(), "\xc9\xcd\xbb\x03\x0e");
  EXPECT_EQ(Console(), "\xc9\xcd\xbb\x03\x0e");
}

TEST_F(DoorTest, LocalVisitWritesOnlyToTheConsole) {
  MakeLocal();
  door.SendText("A");
  door.GotoXY(1, 2);
  EXPECT_EQ(Console(), "A\x1b[2;1H");
  EXPECT_EQ(machine.link.sent, "");
}

TEST_F(DoorTest, OutputLeavesInOneWritePerScreenUpdate) {
  for (int i = 0; i < 50; ++i) {
    door.GotoXY(16, 7);
    door.SendText("BAR");
  }
  EXPECT_EQ(machine.link.writes, 0);
  door.Pause(0.05);
  EXPECT_EQ(machine.link.writes, 1);
  EXPECT_EQ(machine.console.writes, 1);
}

// A line that keeps each write apart, as a host reading the door's terminal in chunks sees them.
struct WriteByWriteLink : fake::FakeLink {
  void Write(std::string_view bytes) override {
    pieces.emplace_back(bytes);
    FakeLink::Write(bytes);
  }
  std::vector<std::string> pieces;
};

// A screen of 3,000 box characters (three bytes each in UTF-8) after 1,000 letters: to a UTF-8
// caller it goes out in writes of whole characters that fit in a host's read of 4,095 bytes;
// to a code page 437 caller, in one write.
TEST_F(DoorTest, Utf8LeavesInWholeCharactersOfUnderFourKilobytes) {
  const std::string screen = std::string(1000, 'a') + std::string(3000, '\xcd');
  const std::string utf8 = std::string(1000, 'a') + [] {
    std::string boxes;
    for (int i = 0; i < 3000; ++i) boxes += "\xe2\x95\x90";  // U+2550
    return boxes;
  }();
  for (const bool in_utf8 : {true, false}) {
    SCOPED_TRACE(in_utf8 ? "UTF-8" : "code page 437");
    WriteByWriteLink line;
    door.caller_settings.charset = in_utf8 ? CharsetChoice::kUtf8 : CharsetChoice::kCp437;
    door.AttachLink(&line);
    door.SendText(screen);
    door.FlushOutput();
    ASSERT_EQ(line.sent, in_utf8 ? utf8 : screen);
    if (!in_utf8) {
      EXPECT_EQ(line.pieces.size(), 1u);
      continue;
    }
    // 10,000 bytes: 4,093 (1,000 letters and 1,031 characters; the next would end at 4,096),
    // 4,095 (1,365 characters) and 1,812 (604).
    ASSERT_EQ(line.pieces.size(), 3u);
    EXPECT_EQ(line.pieces[0].size(), 4093u);
    EXPECT_EQ(line.pieces[1].size(), 4095u);
    EXPECT_EQ(line.pieces[2].size(), 1812u);
    for (const std::string& piece : line.pieces) {
      EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80);  // starts a character
    }
  }
  door.AttachLink(&machine.link);
}

struct StatusCase {
  bool local;
  const char* sound;
  const char* expected;
};

class StatusLineTest : public DoorTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusLineTest, DrawsRow25OnTheConsoleOnly) {
  const StatusCase& c = GetParam();
  if (c.local) MakeLocal();
  state.Alias = "LUCKY JANE";
  state.ConnectSpeed = "19200";
  state.Graphics = "GR";
  state.SoundMode = c.sound;
  state.SpeedFactor = c.local ? 7.0f : 4.0f;
  state.ExitReason = "Q";  // no watchdog output in this check
  door.StatusLine();
  EXPECT_EQ(Console(), c.expected);
  EXPECT_EQ(machine.link.sent, "");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StatusLineTest,
    ::testing::Values(
        // The note in column 28 drawn over a blank, the cursor set before it and after it.
        StatusCase{false, "Y",
                   "\x1b[s\x1b[25;1H\x1b[0;30;47m\x1b[K LUCKY JANE 19200 COM2: GR  "
                   "\x1b[25;28H\x0e\x1b[25;29H [F2]END DF4"
                   "\x1b[25;61HCORVANTA REELS V2.0\x1b[0m\x1b[u"},
        StatusCase{false, "N",
                   "\x1b[s\x1b[25;1H\x1b[0;30;47m\x1b[K LUCKY JANE 19200 COM2: GR  [F2]END DF4"
                   "\x1b[25;61HCORVANTA REELS V2.0\x1b[0m\x1b[u"},
        StatusCase{true, "B",
                   "\x1b[s\x1b[25;1H\x1b[0;30;47m\x1b[K LUCKY JANE CONSL LOCAL GR  [F2]END DF7"
                   "\x1b[25;61HCORVANTA REELS V2.0\x1b[0m\x1b[u"}));

TEST_F(DoorTest, LocalStatusLineKeepsConsoleSpeedForTheVisit) {
  MakeLocal();
  state.ConnectSpeed = "0";
  state.ExitReason = "K";
  door.StatusLine();
  EXPECT_EQ(state.ConnectSpeed, "CONSL");
}

TEST_F(DoorTest, StatusLineRunsTheWatchdogUnlessTheVisitIsEnding) {
  state.ExitReason = "";
  door.StatusLine();
  EXPECT_NE(Console().find("TIME: 60 "), std::string::npos);
  EXPECT_EQ(machine.link.sent, "\x1b[s\x1b[0;31;47m\x1b[25;48H\x1b[u\x1b[1;40m");
}

TEST_F(DoorTest, MusicGoesToTheCallerAsAnAnsiMusicSequence) {
  state.SoundMode = "Y";
  door.PlaySound(state.SoundMode, "MBO3L44F");
  EXPECT_EQ(Caller(), "\x1b[24;1H\x1b[MBO3L44F\x0e\r");
  EXPECT_EQ(machine.console.shown, "");
}

TEST_F(DoorTest, EmptySoundModeCountsAsMusic) {
  door.PlaySound("", "MBO3L44F");
  EXPECT_EQ(Caller(), "\x1b[24;1H\x1b[MBO3L44F\x0e\r");
}

TEST_F(DoorTest, SilentModeSendsNothing) {
  state.WinFlashes = 10;
  door.PlaySound("N", "MBO3L44F");
  EXPECT_EQ(Caller(), "");
  EXPECT_EQ(machine.console.shown, "");
}

TEST_F(DoorTest, BellModeRingsThreeBellsOnlyDuringAWin) {
  door.PlaySound("B", "MFO0T180L34A");
  EXPECT_EQ(Caller(), "");
  state.WinFlashes = 7;
  door.PlaySound("B", "MFO0T180L34A");
  EXPECT_EQ(Caller(), "\x07\x07\x07");
  EXPECT_EQ(machine.console.shown, "");
}

TEST_F(DoorTest, LocalBellsRingOnTheConsole) {
  MakeLocal();
  state.WinFlashes = 3;
  door.PlaySound("B", "MFO0T180L34A");
  EXPECT_EQ(Console(), "\x07\x07\x07");
}

TEST_F(DoorTest, LocalMusicPlaysOnTheSpeakerAndForegroundTunesHoldTheGame) {
  MakeLocal();
  const double start = machine.clock.Monotonic();
  door.PlaySound("Y", "MBO1T55L64CP64");  // background: the game goes on
  EXPECT_EQ(machine.clock.Monotonic(), start);
  door.PlaySound("Y", "MFO4T255L64ABCDEFG");  // foreground: 7 notes of 240/(255*64) s
  EXPECT_NEAR(machine.clock.Monotonic() - start, 7 * 240.0 / (255 * 64), 1e-9);
  EXPECT_EQ(machine.speaker.tunes, 2);
  EXPECT_EQ(Console(), "");
}

TEST(Music, ReadsTempoOctaveLengthNotesAndPauses) {
  const Tune tune = ParseTune("MBO1T55L64CP64");
  ASSERT_EQ(tune.notes.size(), 2u);
  EXPECT_FALSE(tune.foreground);
  EXPECT_NEAR(tune.notes[0].hz, 32.70, 0.01);  // C of octave 1
  EXPECT_NEAR(tune.notes[0].seconds, 240.0 / (55 * 64), 1e-12);
  EXPECT_EQ(tune.notes[1].hz, 0.0);
}

TEST(Music, OctaveStepsAndALetterAfterANoteStartANewCommand) {
  const Tune tune = ParseTune("MFO0T180L34A>A>AO0T120L2A");
  ASSERT_EQ(tune.notes.size(), 4u);
  EXPECT_TRUE(tune.foreground);
  EXPECT_NEAR(tune.notes[0].hz, 27.5, 1e-9);
  EXPECT_NEAR(tune.notes[1].hz, 55.0, 1e-9);
  EXPECT_NEAR(tune.notes[2].hz, 110.0, 1e-9);
  EXPECT_NEAR(tune.notes[3].hz, 27.5, 1e-9);
  EXPECT_NEAR(tune.notes[3].seconds, 1.0, 1e-12);
}

TEST_F(DoorTest, PausesCountWholeTicks) {
  // 0.05 s is one tick, 0.18 s three, 1 s eighteen; the first tick may be partial.
  struct {
    double seconds;
    int ticks;
  } cases[] = {{0.05, 1}, {0.07, 1}, {0.18, 3}, {0.8, 15}, {1.0, 18}, {2.0, 36}};
  for (const auto& c : cases) {
    // Start half-way through a tick: the first tick counted is then half a tick long.
    const double tick = std::floor(machine.clock.Monotonic() * kTicksPerSecond) + 1;
    machine.clock.SleepUntil((tick + 0.5) / kTicksPerSecond);
    const double start = machine.clock.Monotonic();
    door.Pause(c.seconds);
    EXPECT_NEAR((machine.clock.Monotonic() - start) * kTicksPerSecond, c.ticks - 0.5, 1e-6)
        << c.seconds;
  }
}

}  // namespace
}  // namespace corvreel
