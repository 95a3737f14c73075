/*
 * Tests the money formatter and the machine menu. The menu is driven one RunMenuStep at a time
 * through a DoorTest fixture that scripts caller and sysop input. Each step returns the next
 * MenuStep, so tests chain kMenuWait, kRedrawMachine, kMenuTuneStep and kEventTest by hand and
 * check the bytes sent to the caller and the console. The fixture marks each reel symbol as "<n>"
 * and the message-row frame as "<frame>", so every check can find where a piece was drawn. The
 * RunMenu tests run the whole loop until Q throws ProgramEnd.
 */
#include "core/menu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/money_text.h"
#include "door_fixture.h"
#include "game/reels.h"
#include "game/screen_texts.h"
#include "text_shape.h"

namespace corvreel {
namespace {

using testing::Count;

// One expected rendering. Amounts of zero or more carry a leading space where negatives carry the
// minus, and commas group every three digits from the right.
struct MoneyCase {
  std::int32_t amount;
  const char* text;
};

class MoneyTextTest : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyTextTest, GroupsThousandsBehindTheSign) {
  EXPECT_EQ(MoneyText(GetParam().amount), GetParam().text);
}

// The cases cover both int32 limits. The value -2147483647 - 1 spells the smallest int because the
// literal 2147483648 does not fit an int; it must render as "-2,147,483,648".
INSTANTIATE_TEST_SUITE_P(
    Amounts, MoneyTextTest,
    ::testing::Values(MoneyCase{0, " 0"}, MoneyCase{950, " 950"}, MoneyCase{1000, " 1,000"},
                      MoneyCase{10000, " 10,000"}, MoneyCase{999999, " 999,999"},
                      MoneyCase{1234567, " 1,234,567"}, MoneyCase{12345678, " 12,345,678"},
                      MoneyCase{2147483647, " 2,147,483,647"}, MoneyCase{-5, "-5"},
                      MoneyCase{-100, "-100"}, MoneyCase{-1000, "-1,000"},
                      MoneyCase{-2147483647 - 1, "-2,147,483,648"}));

// The exact bytes the caller receives when the menu tune plays: the fixture's MenuTune text
// wrapped in fixed escape bytes. Tests search for or count this string to tell whether the tune
// was sent.
const std::string kMenuTune = "\x1b[1;1H\x1b[24;1H\x1b[MFTUNE\x0e\r";

// The machine screen at machine 5, its texts marked so each shows where it went: reel symbol n
// is "<n>", the message-row frame "<frame>".
struct MenuTest : testing::DoorTest {
  // Every RunMenuStep and RunMenu call in these tests is made on this Visit, which wraps the
  // fixture's door.
  Visit visit{door};

  // PrepareScreenTexts runs first, so each assignment after it replaces whatever default it set.
  MenuTest() {
    PrepareScreenTexts(state);
    state.MachineNo = 5;
    state.SoundMode = "N";
    state.TurnsLeft = 10;
    state.Cash = 1000;
    state.MenuEcho = "N";
    state.UserName = "JOHN Q PUBLIC";
    state.Alias = "ACE";
    state.PlayerIndex = 1;
    state.MessageRowFrame = "<frame>";
    state.MenuTune = "MFTUNE";
    for (std::size_t n = 0; n < state.ReelSymbols.size(); ++n) {
      state.ReelSymbols[n] = "<" + std::to_string(n) + ">";
    }
    // The redraws after the instructions and after the scoreboard send these files. Their single
    // words let tests find where each screen begins in the output.
    testing::WriteFile(dir / "CORVREEL.IMG", "MACHINE\r\n");
    testing::WriteFile(dir / "CORVREEL.INS", "INSTRUCTIONS\r\n");
  }
  // Waits at the menu for the caller's key and acts on it.
  MenuStep Key(const std::string& key) {
    // Queues the key as caller input, then runs one step from kMenuWait. The returned step tells
    // where the menu goes next.
    machine.input.Remote(key);
    return RunMenuStep(visit, MenuStep::kMenuWait);
  }
};

// An unknown key still redraws both money fields. Each 12-wide field is blanked before it is
// rewritten, so a shorter number leaves no old digits behind.
TEST_F(MenuTest, BetAndCashEndAtTheirColumns) {
  state.Cash = 12345678;
  state.Bet = 500;
  EXPECT_EQ(Key("x"), MenuStep::kMenuWait);
  // " 500" from column 21 to 24; " 12,345,678" from column 33 to 43.
  EXPECT_EQ(Caller(),
            "\x1b[1;36;40m\x1b[12;15H            \x1b[12;32H            "
            "\x1b[12;21H\x1b[1;36;40m 500\x1b[12;33H 12,345,678\x1b[0m");
}

// C steps to the next machine, and from 8 it wraps to 1. It clears the bet and sends a 33-space
// blank at row 16, column 12.
TEST_F(MenuTest, KeyCOnTheLastMachineGoesToTheFirstWithNoBet) {
  state.MachineNo = 8;
  state.Bet = 500;
  EXPECT_EQ(Key("c"), MenuStep::kRedrawMachine);
  EXPECT_EQ(state.MachineNo, 1);
  EXPECT_EQ(state.Bet, 0);
  EXPECT_NE(Caller().find("\x1b[16;12H" + std::string(33, ' ')), std::string::npos);

  // Forget clears the captured output, so the redraw step is checked alone; it hands on to the
  // tune step.
  Forget();
  EXPECT_EQ(RunMenuStep(visit, MenuStep::kRedrawMachine), MenuStep::kMenuTuneStep);
  const std::string caller = Caller();
  // The output must begin with the machine-1 panel drawn at row 19, columns 7 and 36, followed by
  // the machine number at rows 4 and 20. rfind from position 0 returning 0 is a prefix test.
  const std::string panel = BuildMachinePanel(1);
  EXPECT_EQ(caller.rfind("\x1b[19;7H" + panel + "\x1b[19;36H" + panel +
                             "\x1b[4;27H\x1b[1;36;40m 1\x1b[20;27H 1\x1b[0m",
                         0),
            0u);
  // Three idle symbols, drawn one after another; the last two are the rolls the next event
  // test builds on.
  const auto idle =
      testing::FindShapes(caller, "\x1b[7;16H<" + testing::kDigits + ">\x1b[7;27H<" +
                                      testing::kDigits + ">\x1b[7;38H<" + testing::kDigits + ">");
  // FindShapes gives the digits matched in each hole; exactly one idle draw of the three reels
  // must appear.
  ASSERT_EQ(idle.size(), 1u);
  const std::vector<std::string>& reels = idle[0].holes;
  for (const std::string& reel : reels) {
    EXPECT_GE(std::stoi(reel), 1);
    EXPECT_LE(std::stoi(reel), 10);
  }
  // The second and third drawn symbols must equal the stored rolls, so the screen and the state
  // agree.
  EXPECT_EQ(state.PreviousRoll, std::stof(reels[1]));
  EXPECT_EQ(state.EventRoll, std::stof(reels[2]));
  // The turns-left field ends the output, showing 10 at row 22, column 73.
  const std::string turns = "\x1b[22;73H\x1b[1;37;40m10 \x1b[0m";
  EXPECT_EQ(caller.substr(caller.size() - turns.size()), turns);
  // The sysop's console shows the [F2]END text again after the redraw.
  EXPECT_NE(Console().find("[F2]END"), std::string::npos);
}

// Only "Y" sends kMenuTune; "B" and "N" send nothing, and every mode moves on to kMenuWait.
TEST_F(MenuTest, TheMenuTunePlaysOnlyInMusicMode) {
  for (const char* mode : {"Y", "B", "N"}) {
    Forget();
    state.SoundMode = mode;
    EXPECT_EQ(RunMenuStep(visit, MenuStep::kMenuTuneStep), MenuStep::kMenuWait);
    EXPECT_EQ(Caller(), std::string(mode) == "Y" ? kMenuTune : "") << mode;
  }
}

// Each press of S says on the message row which sound came on, then puts the row back; three
// presses come round to music again through silence and bells, and only music plays the menu
// tune.
TEST_F(MenuTest, KeySStepsFromMusicToSilenceToBellsAndBack) {
  // Starting from "Y", the three presses are traced below.
  state.SoundMode = "Y";
  std::vector<std::string> modes;
  std::set<std::string> notices;
  for (int press = 1; press <= 3; ++press) {
    Forget();
    EXPECT_EQ(Key("s"), MenuStep::kMenuWait);
    modes.push_back(state.SoundMode);
    const std::string caller = Caller();
    // The notice is everything from the first row-4, column-18 write up to the frame redraw that
    // follows it.
    const auto notice = caller.find("\x1b[4;18H");
    const auto row_back = caller.find("\x1b[4;12H<frame>\x1b[4;27H\x1b[1;36;40m 5", notice);
    ASSERT_NE(notice, std::string::npos) << press;
    ASSERT_NE(row_back, std::string::npos) << press;
    notices.insert(caller.substr(notice, row_back - notice));
    EXPECT_NE(Console().find("[F2]END"), std::string::npos);

    Forget();
    EXPECT_EQ(RunMenuStep(visit, MenuStep::kMenuTuneStep), MenuStep::kMenuWait);
    EXPECT_EQ(Caller().find(kMenuTune) != std::string::npos, state.SoundMode == "Y") << press;
  }
  // Traced: Y, then N, B and back to Y.
  EXPECT_EQ(modes, (std::vector<std::string>{"N", "B", "Y"}));
  EXPECT_EQ(notices.size(), 3u) << "a notice said the same for two sounds";
}

// An empty mode matches none of the three, so S leaves it empty and writes no row-4 notice.
TEST_F(MenuTest, KeySWithAnUnknownSoundModeDoesNothing) {
  state.SoundMode = "";
  EXPECT_EQ(Key("S"), MenuStep::kMenuWait);
  EXPECT_EQ(state.SoundMode, "");
  EXPECT_EQ(Caller().find("\x1b[4;18H"), std::string::npos);
}

// T sets "Y" from any mode and writes nothing on row 4. The console status is redrawn only when
// the mode actually changed.
TEST_F(MenuTest, KeyTTurnsTheMusicOnWithoutAWord) {
  struct Case {
    const char* from;
    bool status_redrawn;
  };
  for (const Case c : {Case{"B", true}, Case{"N", true}, Case{"Y", false}}) {
    Forget();
    state.SoundMode = c.from;
    EXPECT_EQ(Key("t"), MenuStep::kMenuWait);
    EXPECT_EQ(state.SoundMode, "Y");
    EXPECT_EQ(Caller().find("\x1b[4;"), std::string::npos) << c.from;
    EXPECT_EQ(Console().find("[F2]END") != std::string::npos, c.status_redrawn) << c.from;
  }
}

// M bets all the cash, here 7250. B then reads a typed amount ended by Enter, replacing the bet
// with 250.
TEST_F(MenuTest, MoneyKeysSetTheBet) {
  state.Cash = 7250;
  EXPECT_EQ(Key("m"), MenuStep::kMenuWait);
  EXPECT_EQ(state.Bet, 7250);

  machine.input.RemoteKeys("b250\r");
  EXPECT_EQ(RunMenuStep(visit, MenuStep::kMenuWait), MenuStep::kMenuWait);
  EXPECT_EQ(state.Bet, 250);
}

TEST_F(MenuTest, EnterAndBlankPlay) {
  struct Case {
    const char* key;
    std::int32_t bet;
    float turns_left;
    MenuStep next;
  };
  // Bet and turns are chosen so that no spin is made: the refusals decide where to go on.
  state.Cash = 500;
  // Each case ends at a refusal. With no bet the menu goes to the tune step, with no turns back to
  // waiting, and a 1000 bet against 500 cash goes on to the event test.
  for (const Case c :
       {Case{"\r", 0, 5, MenuStep::kMenuTuneStep}, Case{" ", 0, 5, MenuStep::kMenuTuneStep},
        Case{"\r", 100, 0, MenuStep::kMenuWait}, Case{" ", 1000, 5, MenuStep::kEventTest}}) {
    state.Bet = c.bet;
    state.TurnsLeft = c.turns_left;
    EXPECT_EQ(Key(c.key), c.next) << c.bet;
  }
}

// A multi-byte escape sequence is read as one key, so the C ending the right arrow never acts as
// the C command. No key here writes to row 4.
TEST_F(MenuTest, OtherKeysAreIgnored) {
  state.Bet = 100;
  // A caller's cursor keys are one key each: the right arrow's last byte is no C.
  for (const std::string& key :
       {std::string("X"), std::string("\x1b"), std::string("|"), std::string("\x1b[C"),
        std::string("\x1bOB"), std::string("\x1b[1;5D")}) {
    Forget();
    EXPECT_EQ(Key(key), MenuStep::kMenuWait);
    const std::string caller = Caller();
    EXPECT_EQ(caller.find("\x1b[4;"), std::string::npos);
  }
  // An arrow key on the sysop's keyboard comes as two bytes and is no command either.
  machine.input.Local(std::string("\0H", 2));
  // Bet and machine number are unchanged, so neither byte acted as a command.
  EXPECT_EQ(RunMenuStep(visit, MenuStep::kMenuWait), MenuStep::kMenuWait);
  EXPECT_EQ(state.Bet, 100);
  EXPECT_EQ(state.MachineNo, 5);
}

// EventRoll starts at 0, so a value from 1 to 10 shows a fresh roll was made. Either following
// step is accepted.
TEST_F(MenuTest, TheEventTestRollsAfterAPlay) {
  state.EventRoll = 0;
  // Keys enough for any event's questions.
  machine.input.RemoteKeys("NNNN");
  const MenuStep next = RunMenuStep(visit, MenuStep::kEventTest);
  EXPECT_TRUE(next == MenuStep::kMenuWait || next == MenuStep::kRedrawMachine);
  EXPECT_GE(state.EventRoll, 1);
  EXPECT_LE(state.EventRoll, 10);
}

// Q records "Q" as the exit reason and ends the loop by throwing ProgramEnd, well before the idle
// limit.
TEST_F(MenuTest, KeyQEndsTheVisit) {
  machine.input.Remote("q");
  EXPECT_THROW(RunMenu(visit), ProgramEnd);
  // By the key, at once: not by the watchdog, which ends a visit left idle too.
  EXPECT_LT(machine.clock.Monotonic(), kIdleLimit);
  EXPECT_EQ(state.ExitReason, "Q");
  EXPECT_EQ(Caller().find("Keyboard Time Out!"), std::string::npos);
}

// H shows the instructions and waits at "Enter to Proceed". The machine screen and reels are then
// drawn again, and the tune plays a second time after the redraw.
TEST_F(MenuTest, AfterTheInstructionsTheMachineIsDrawnAfresh) {
  state.SoundMode = "Y";
  machine.input.RemoteKeys("hxq");
  EXPECT_THROW(RunMenu(visit), ProgramEnd);
  const std::string caller = Caller();
  const auto instructions = caller.find("INSTRUCTIONS");
  const auto proceed = caller.find("\x1b[24;32H< Enter to Proceed >", instructions);
  const auto machine_screen = caller.find("MACHINE", proceed);
  ASSERT_NE(machine_screen, std::string::npos);
  EXPECT_NE(caller.find("\x1b[7;16H<", machine_screen), std::string::npos);
  EXPECT_NE(caller.find(kMenuTune, machine_screen), std::string::npos);
  EXPECT_EQ(Count(caller, kMenuTune), 2);
}

// V shows the scoreboard, which reads Player.$$$. The machine, the turns field and the reels are
// then redrawn before the Q that arrives a second later.
TEST_F(MenuTest, AfterTheScoreboardTheMachineIsDrawnAfresh) {
  state.SoundMode = "Y";
  testing::WriteFile(dir / "Player.$$$", "12-01-1994\r\n");
  machine.input.Remote("v");
  machine.input.RemoteKeys("NNN");  // whatever the scoreboard asks
  machine.input.Remote("q", 1.0);
  EXPECT_THROW(RunMenu(visit), ProgramEnd);
  const std::string caller = Caller();
  const auto machine_screen = caller.find("MACHINE");
  ASSERT_NE(machine_screen, std::string::npos);
  const auto turns = caller.find("\x1b[22;73H\x1b[1;37;40m10  ", machine_screen);
  ASSERT_NE(turns, std::string::npos);
  EXPECT_NE(caller.find("\x1b[7;16H<", turns), std::string::npos);
  EXPECT_EQ(Count(caller, kMenuTune), 2);
}

}  // namespace
}  // namespace corvreel
