/*
 * Drives the rookie initiation and the new player setup through the door fixture with scripted
 * remote keys, then checks the sound mode, the alias, the player table and what the caller
 * received. Keys are consumed in order: the music question's answer, the sound test answers, then
 * the alias entry. Each test counts or finds exact byte strings in the caller's output, so the
 * constants below must match what the initiation sends byte for byte.
 */
#include "game/initiation.h"

#include <gtest/gtest.h>

#include <string>

#include "door_fixture.h"

namespace corvreel {
namespace {

using testing::Count;

// The fanfare the fixture installs; the sound test plays it, so kSoundTest is built from it.
constexpr char kTune[] = "MBL64C";
// What the caller receives for one sound test: the cursor, then the fanfare as ANSI music.
const std::string kSoundTest = std::string("\x1b[21;47H\x1b[24;1H\x1b[") + kTune + "\x0e\r";
// Each of these two prompts is expected once when bells are tested or offered, and never
// otherwise.
const std::string kBellQuestion = "Testing for BBS Bell Sound Effects..";
const std::string kBellChoice = "Would you like to use Bell Sound Effects?";

// Player index 3 selects the row NewPlayerSetup writes; the name becomes the default alias.
struct InitiationTest : testing::DoorTest {
  InitiationTest() {
    state.UserName = "JOHN Q PUBLIC";
    state.FanfareTune = kTune;
    state.PlayerIndex = 3;
  }
};

// sound_tests counts kSoundTest in the output; bells_rung means five BEL bytes and the bell
// question appear.
struct AnswerCase {
  const char* keys;  // the music question, the sound answers, then the alias entry
  const char* sound_mode;
  int sound_tests;
  bool bells_rung;
  bool bells_offered;
};

class SoundAnswerTest : public InitiationTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SoundAnswerTest, SetsTheSoundModeFromTheAnswers) {
  const AnswerCase& c = GetParam();
  machine.input.RemoteKeys(c.keys);
  RookieInitiation(door);
  EXPECT_EQ(state.SoundMode, c.sound_mode);
  const std::string caller = Caller();
  EXPECT_EQ(Count(caller, kSoundTest), c.sound_tests);
  // A bell test rings exactly five bells; music mode rings none.
  EXPECT_EQ(Count(caller, "\x07"), c.bells_rung ? 5 : 0);
  EXPECT_EQ(Count(caller, kBellQuestion), c.bells_rung ? 1 : 0);
  EXPECT_EQ(Count(caller, kBellChoice), c.bells_offered ? 1 : 0);
}

// Lower-case answers act as upper case; an unclear X reruns the sound test, giving two tests.
INSTANTIATE_TEST_SUITE_P(Answers, SoundAnswerTest,
                         ::testing::Values(AnswerCase{"YY\r", "Y", 1, false, false},
                                           AnswerCase{"YNYY\r", "B", 1, true, true},
                                           AnswerCase{"YNYN\r", "N", 1, true, true},
                                           AnswerCase{"YNN\r", "N", 1, true, false},
                                           AnswerCase{"ynyy\r", "B", 1, true, true},
                                           AnswerCase{"YXY\r", "Y", 2, false, false}));

// The blanking is row 6, column 4, then 76 spaces; the retest must come after it, so the search
// starts there.
TEST_F(InitiationTest, AnUnclearSoundAnswerBlanksTheLineAndTriesAgain) {
  machine.input.RemoteKeys("YXY\r");
  RookieInitiation(door);
  const std::string caller = Caller();
  const std::string blanked = "\x1b[6;4H" + std::string(76, ' ');
  const auto at = caller.find(blanked);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(caller.find(kSoundTest, at), std::string::npos);
}

// A bare Enter at the alias prompt keeps the default name.
TEST_F(InitiationTest, AnEmptyAliasKeepsTheFullName) {
  machine.input.RemoteKeys("YY\r");
  RookieInitiation(door);
  EXPECT_EQ(state.Alias, "JOHN Q PUBLIC");
  // The name stands in the field as the default, padded to twenty characters.
  EXPECT_NE(Caller().find("\x1b[12;3HHow do you wish to be known at the Casino? "
                          "\x1b[1;37;40m JOHN Q PUBLIC       \x1b[31;40m\x1b[12;47H"),
            std::string::npos);
}

// The alias is twenty characters long with no Enter, so the twentieth key alone ends the entry.
TEST_F(InitiationTest, TheAliasIsTakenUpperCasedAndEndsAtTwentyCharacters) {
  machine.input.RemoteKeys("YYlucky lou the great1");
  RookieInitiation(door);
  EXPECT_EQ(state.Alias, "LUCKY LOU THE GREAT1");
}

// Slot 3 starts holding an old record so the test sees every field overwritten; slot 2 staying
// empty shows only the PlayerIndex row is written.
TEST_F(InitiationTest, NewPlayerSetupFillsTheReservedRow) {
  PlayerTable players;
  players.Slot(3) = PlayerRecord{"OLD", "OLD", 99, 7, 7, "01-01-1990", "N"};
  machine.input.RemoteKeys("YYACE\r");
  NewPlayerSetup(door, players);
  const PlayerRecord& row = players.Slot(3);
  EXPECT_EQ(row.Name, "JOHN Q PUBLIC");
  EXPECT_EQ(row.Money, 1000);
  EXPECT_EQ(row.SpinsTotal, 0);
  EXPECT_EQ(row.SpinsToday, 0);
  EXPECT_EQ(row.LastDate, "12-10-1994");
  EXPECT_EQ(state.Alias, "ACE");
  EXPECT_EQ(state.SoundMode, "Y");
  EXPECT_TRUE(players.Slot(2).Empty());
}

}  // namespace
}  // namespace corvreel
