#include "records/players.h"

#include <gtest/gtest.h>

#include <optional>

#include "game/bank.h"
#include "platform/failure.h"
#include "records/game_files.h"
#include "records/player_file.h"
#include "records_fixture.h"

namespace corvreel {
namespace {

using testing::FailureCodeOf;
using testing::Join;
using testing::kThreePlayers;
using testing::kToday;
using testing::Node;
using testing::ReadFile;
using testing::RecordsTest;
using testing::WriteFile;

TEST_F(RecordsTest, MissingPlayerFileIsCreatedAndBackedUp) {
  EnsurePlayerFile(door);
  EXPECT_EQ(Console(), "Cannot find a Player.$$$ File. Creating one..\r\n");
  EXPECT_EQ(PlayersFile(), "");
  EXPECT_EQ(ReadFile(dir / "Player.$BU"), "");
}

TEST_F(RecordsTest, BackupEndsEveryLineWithCrLfAndIsFoundWhateverItsCase) {
  WriteFile(dir / "player.$$$", "12-01-1994\r\nAL,ACE, 9, 1, 0,12-08-1994,Y");
  WriteFile(dir / "PLAYER.$BU", "OLD\r\n");
  EnsurePlayerFile(door);
  EXPECT_EQ(Console(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "Player.$$$"));
  EXPECT_EQ(ReadFile(dir / "PLAYER.$BU"), "12-01-1994\r\nAL,ACE, 9, 1, 0,12-08-1994,Y\r\n");
}

TEST_F(RecordsTest, TheBackupIsThePlayerFileAsTheLatestVisitFoundIt) {
  WritePlayers(kThreePlayers);
  WriteFile(dir / "Player.$BU", "OLD\r\n");
  EnsurePlayerFile(door);
  // The old backup replaced whole, nothing left beside it.
  EXPECT_EQ(ReadFile(dir / "Player.$BU"), kThreePlayers);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
  EXPECT_EQ(state.CurrentFile, "Player.$BU");
  // Another node saves, and a visit starts after it.
  WritePlayers(std::string(kThreePlayers) + "LATE,LATE, 1, 1, 0,12-10-1994,N\r\n");
  EnsurePlayerFile(door);
  EXPECT_EQ(ReadFile(dir / "Player.$BU"),
            std::string(kThreePlayers) + "LATE,LATE, 1, 1, 0,12-10-1994,N\r\n");
}

struct RolloverCase {
  const char* name;
  std::optional<std::string> players;  // the player file before, if any
  const char* today;
  bool rolls;
  std::string last_board_row;  // the row BLTG.LMO shows after the roll-over; empty for no board
};

// Last month's top ten as the caller sees it: rank, alias, money, last date and spins of the
// player, worked out from the fields' widths.
std::string LastMonthRow(const char* alias, const char* money, const char* date,
                         const char* spins) {
  std::string row = std::string("\x1b[8;10H\x1b[37m  1 \x1b[33m") + alias;
  row.resize(row.size() + 21 - std::string_view(alias).size(), ' ');
  return row + std::string(13 - std::string_view(money).size(), ' ') + money + "    " + date +
         "   " + std::string(4 - std::string_view(spins).size(), ' ') + spins + "\r\n";
}

void PrintTo(const RolloverCase& c, std::ostream* out) {
  *out << c.name;
}

class RolloverTest : public RecordsTest, public ::testing::WithParamInterface<RolloverCase> {};

// Last month's board is built from last month's players as the month ended, never copied from a
// board written earlier: the boards left from before (a caller who hung up was saved after the
// last one was written) are stale.
TEST_P(RolloverTest, ArchivesTheOldMonthOnlyWhenTheMonthOrItsYearChanged) {
  const RolloverCase& c = GetParam();
  machine.clock.SetDate(c.today);
  if (c.players) WritePlayers(*c.players);
  const std::string stale = "\x1b[2JA STALE BOARD\r\n";
  WriteFile(dir / "BLTG.", stale);
  WriteFile(dir / "BLTG.LMO", stale);
  state.Cash = 55;
  state.Bet = 10;
  EnsurePlayerFile(door);
  MonthlyRollover(door, players);
  EXPECT_EQ(state.Cash, 1000);
  EXPECT_EQ(state.Bet, 0);
  EXPECT_EQ(state.IsNewPlayer, 1);
  if (c.rolls) {
    EXPECT_EQ(state.PlayerFileDate, c.today);
    EXPECT_EQ(PlayersFile(), std::string(c.today) + "\r\n");
    EXPECT_EQ(ReadFile(dir / "player.LMO"), *c.players);
    EXPECT_EQ(std::filesystem::exists(dir / "BLTG.LMO"), !c.last_board_row.empty());
    if (!c.last_board_row.empty()) {
      const std::string board = ReadFile(dir / "BLTG.LMO");
      EXPECT_NE(board.find(c.last_board_row), std::string::npos) << board;
      EXPECT_EQ(board.find("STALE"), std::string::npos);
    }
    // This month's boards start empty.
    EXPECT_EQ(ReadFile(dir / "BLTG.").find("\x1b[8;10H"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "BLTG.").find("STALE"), std::string::npos);
  } else {
    EXPECT_EQ(PlayersFile(), c.players.value_or(""));
    EXPECT_FALSE(std::filesystem::exists(dir / "player.LMO"));
    EXPECT_EQ(ReadFile(dir / "BLTG.LMO"), stale);
    EXPECT_EQ(state.PlayerFileDate, c.players ? ReadFileDate(*c.players).value() : c.today);
  }
  LoadPlayers(door, players);
  if (c.rolls) {
    EXPECT_EQ(state.IsNewPlayer, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Months, RolloverTest,
    ::testing::Values(
        RolloverCase{"FirstRunEver", std::nullopt, "12-10-1994", false, ""},
        RolloverCase{"NewMonth",
                     "11-28-1994\r\nJANE DOE,LUCKY JANE, 25300, 212, 15,11-30-1994,Y\r\n",
                     "12-01-1994", true, LastMonthRow("LUCKY JANE", "25,300", "11-30-1994", "212")},
        RolloverCase{"SameMonth", "12-01-1994\r\nAL,ACE, 9, 1, 0,12-08-1994,Y\r\n", "12-20-1994",
                     false, ""},
        RolloverCase{"SameMonthAYearLater", "12-03-1993\r\nAL,ACE, 9, 1, 0,12-08-1993,Y\r\n",
                     "12-20-1994", true, LastMonthRow("ACE", "9", "12-08-1993", "1")},
        RolloverCase{"FirstLineIsARecord", "JANE DOE,LUCKY JANE, 25300, 212, 15,12-09-1994,Y\r\n",
                     "12-10-1994", true, ""},
        RolloverCase{"NobodySpunLastMonth", "11-02-1994\r\nAL,ACE, 1000, 0, 0,11-02-1994,Y\r\n",
                     "12-01-1994", true, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RecordsTest, FirstRunEverSavesTodayAsTheFileDate) {
  EnsurePlayerFile(door);
  MonthlyRollover(door, players);
  LoadPlayers(door, players);
  Join(door, players, "JANE");
  SavePlayers(door, players);
  EXPECT_EQ(PlayersFile(), "12-10-1994\r\nJANE DOE,JANE, 1000, 0, 0,12-10-1994,\r\n");
}

TEST_F(RecordsTest, ReturningCallerGetsTheRecordsValues) {
  WritePlayers(kThreePlayers);
  state.IsNewPlayer = 1;
  LoadPlayers(door, players);
  EXPECT_EQ(state.PlayerIndex, 2);
  EXPECT_EQ(state.IsNewPlayer, 0);
  EXPECT_EQ(state.Alias, "LUCKY JANE");
  EXPECT_EQ(state.Cash, 300);
  EXPECT_EQ(state.SpinsTotal, 212);
  EXPECT_EQ(state.SpinsToday, 15);
  EXPECT_EQ(state.LastPlayDate, "12-09-1994");
  EXPECT_EQ(state.SoundMode, "B");
  EXPECT_EQ(state.PlayerFileDate, "12-01-1994");
  EXPECT_TRUE(state.PlayerLoaded);
}

TEST_F(RecordsTest, NewCallerGetsTheSlotAfterTheLastRecord) {
  WritePlayers(kThreePlayers);
  state.UserName = "NEW PLAYER";
  state.IsNewPlayer = 1;
  LoadPlayers(door, players);
  EXPECT_EQ(state.PlayerIndex, 4);
  EXPECT_EQ(state.IsNewPlayer, 1);
  EXPECT_EQ(state.Cash, 1000);
  // Saved at its rank, not last: 1000 is between ACE's 9000 and BO's 700.
  Join(door, players, "NEWBIE");
  state.SpinsTotal = 2;
  state.SpinsToday = 2;
  SavePlayers(door, players);
  EXPECT_EQ(PlayersFile(),
            "12-01-1994\r\n"
            "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
            "NEW PLAYER,NEWBIE, 1000, 2, 2,12-10-1994,\r\n"
            "BO,BO, 700, 5, 5,12-10-1994,N\r\n"
            "JANE DOE,LUCKY JANE, 300, 212, 0,12-09-1994,B\r\n");
}

TEST_F(RecordsTest, NewDayRaisesMoneyBelow1000AndClearsTodaysSpins) {
  struct {
    const char* last_date;
    std::int32_t money;
    std::int32_t cash_after;
    float spins_today_after;
  } cases[] = {
      {"12-09-1994", 300, 1000, 0},
      {"12-09-1994", 5000, 5000, 0},
      {"12-10-1994", 300, 300, 15},
  };
  for (const auto& c : cases) {
    WritePlayers("12-01-1994\r\nJANE DOE,LUCKY JANE, " + std::to_string(c.money) + ", 212, 15," +
                 c.last_date + ",Y\r\n");
    state.PlayerLoaded = false;
    LoadPlayers(door, players);
    ApplyNewDay(door, players);
    EXPECT_EQ(state.Cash, c.cash_after) << c.last_date << c.money;
    EXPECT_EQ(state.SpinsToday, c.spins_today_after);
    EXPECT_EQ(players.Slot(1).SpinsToday, c.spins_today_after);
  }
}

TEST_F(RecordsTest, DebtDatedTodayLeavesTheCallerFreeToWithdrawNothing) {
  // Hand-edited: money below 0 and spins below 0, both of today.
  WritePlayers("12-01-1994\r\nJANE DOE,LUCKY JANE,-500, 212,-40,12-10-1994,Y\r\n");
  LoadPlayers(door, players);
  ApplyNewDay(door, players);
  EXPECT_EQ(state.Cash, 0);
  EXPECT_EQ(state.SpinsToday, 0);
  std::int32_t amount = -1;
  EXPECT_EQ(JudgeWithdrawal("0", state.Cash, amount), BankAnswer::kAccepted);
  EXPECT_EQ(amount, 0);
}

TEST_F(RecordsTest, HandEditedFilesKeepEveryRecordThroughASave) {
  // Saved by a Linux editor (LF line ends), or with blank lines among the records: every record
  // is read, and the save writes them all back in the game's own form.
  const char* files[] = {
      "12-01-1994\nAL,ACE, 9000, 40, 0,12-08-1994,Y\nJANE DOE,LUCKY JANE, 300, 212, 15,"
      "12-09-1994,B\nBO,BO, 700, 5, 5,12-10-1994,N\n",
      "12-01-1994\r\nAL,ACE, 9000, 40, 0,12-08-1994,Y\r\n\r\nJANE DOE,LUCKY JANE, 300, 212, 15,"
      "12-09-1994,B\r\n   \r\nBO,BO, 700, 5, 5,12-10-1994,N\r\n\r\n",
  };
  for (const char* file : files) {
    WritePlayers(file);
    state = SessionState{};
    state.UserName = "JANE DOE";
    LoadPlayers(door, players);
    EXPECT_EQ(state.Cash, 300) << file;
    state.Cash = 6400;
    SavePlayers(door, players);
    EXPECT_EQ(PlayersFile(),
              "12-01-1994\r\n"
              "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
              "JANE DOE,LUCKY JANE, 6400, 212, 0,12-09-1994,B\r\n"
              "BO,BO, 700, 5, 5,12-10-1994,N\r\n")
        << file;
  }
}

TEST_F(RecordsTest, SaveStoresTheVisitAndKeepsTheFileDate) {
  WritePlayers(kThreePlayers);
  LoadPlayers(door, players);
  ApplyNewDay(door, players);
  state.Cash = 2500;
  state.BankBalance = 3900;
  state.SpinsTotal = 230;
  state.SpinsToday = 18;
  state.SoundMode = "Y";
  players.Slot(2).LastDate = std::string(kToday);
  SavePlayers(door, players);
  // AL last played on the 8th: his spins of today are stored as 0.
  EXPECT_EQ(PlayersFile(),
            "12-01-1994\r\n"
            "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
            "JANE DOE,LUCKY JANE, 6400, 230, 18,12-10-1994,Y\r\n"
            "BO,BO, 700, 5, 5,12-10-1994,N\r\n");
}

TEST_F(RecordsTest, NothingIsSavedBeforeThePlayerFileWasLoaded) {
  WritePlayers(kThreePlayers);
  state.Cash = 1;
  SavePlayers(door, players);
  EXPECT_EQ(PlayersFile(), kThreePlayers);
}

TEST_F(RecordsTest, CallerWithAnUnsafeNameKeepsTheRecordFromVisitToVisit) {
  WritePlayers("12-01-1994\r\n");
  state.UserName = "DOE, \"JJ\"\x1b[2J";
  LoadPlayers(door, players);
  Join(door, players, "JJ");
  state.Cash = 4321;
  SavePlayers(door, players);
  EXPECT_EQ(PlayersFile(), "12-01-1994\r\nDOE   JJ  [2J,JJ, 4321, 0, 0,12-10-1994,\r\n");

  Node next_visit(dir, "DOE, \"JJ\"\x1b[2J");
  next_visit.state.IsNewPlayer = 1;
  LoadPlayers(next_visit.door, next_visit.players);
  EXPECT_EQ(next_visit.state.IsNewPlayer, 0);
  EXPECT_EQ(next_visit.state.Cash, 4321);
}

TEST_F(RecordsTest, InterleavedVisitsBothEndUpInTheFile) {
  WritePlayers(kThreePlayers);
  Node a(dir, "ANN");
  Node b(dir, "BEN");
  LoadPlayers(a.door, a.players);
  LoadPlayers(b.door, b.players);
  // Each new player's slot is taken as the visit starts: the second finds the first's taken.
  EXPECT_EQ(a.state.PlayerIndex, 4);
  EXPECT_EQ(b.state.PlayerIndex, 5);
  Join(a.door, a.players, "ANNIE");
  Join(b.door, b.players, "BENNY");
  b.state.Cash = 2000;
  a.state.Cash = 3000;
  SavePlayers(b.door, b.players);
  SavePlayers(a.door, a.players);
  EXPECT_EQ(PlayersFile(),
            "12-01-1994\r\n"
            "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
            "ANN,ANNIE, 3000, 0, 0,12-10-1994,\r\n"
            "BEN,BENNY, 2000, 0, 0,12-10-1994,\r\n"
            "BO,BO, 700, 5, 5,12-10-1994,N\r\n"
            "JANE DOE,LUCKY JANE, 300, 212, 0,12-09-1994,B\r\n");
  EXPECT_EQ(a.state.PlayerIndex, a.players.Find("ANN"));
  EXPECT_EQ(a.players.Slot(a.players.Find("BEN")).Money, 2000);
}

TEST_F(RecordsTest, ReloadNeverBringsStaleRecordsBack) {
  WritePlayers(kThreePlayers);
  LoadPlayers(door, players);
  // Another node rolls the month over: the three old records are gone from the file.
  WritePlayers("12-10-1994\r\nBO,BO, 800, 6, 6,12-10-1994,N\r\n");
  LoadPlayers(door, players);
  EXPECT_EQ(players.Count(), 2);
  EXPECT_EQ(players.Slot(1).Name, "BO");
  EXPECT_EQ(players.Slot(1).Money, 800);
  EXPECT_EQ(players.Slot(2).Name, "JANE DOE");
  EXPECT_EQ(state.PlayerIndex, 2);
  EXPECT_EQ(state.PlayerFileDate, "12-10-1994");
}

// The player file swapped for a folder during a visit: the next read (a scoreboard's) names it
// as a folder where the file belongs, never as a file that is missing.
TEST_F(RecordsTest, APlayerFileReplacedByAFolderIsNamedAsAFolder) {
  WritePlayers(kThreePlayers);
  LoadPlayers(door, players);
  std::filesystem::remove(PlayerPath());
  std::filesystem::create_directory(PlayerPath());
  try {
    LoadPlayers(door, players);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, code::kBadFileNameOnly);
    EXPECT_EQ(std::string(failure.what()), "Player.$$$: not an ordinary file but a directory");
  }
}

std::string HundredPlayers() {
  std::string bytes = "12-01-1994\r\n";
  for (int i = 1; i <= 100; ++i) {
    bytes += "P" + std::to_string(i) + ",A, " + std::to_string(100 + i) + ", 1, 0,12-09-1994,Y\r\n";
  }
  return bytes;
}

TEST_F(RecordsTest, NoRoomForA101stPlayerIsSaidAtTheStartAndDamagesNothing) {
  WritePlayers(HundredPlayers());
  state.UserName = "LATECOMER";
  EXPECT_FALSE(LoadPlayers(door, players));
  EXPECT_EQ(PlayersFile(), HundredPlayers());

  // A returning player still plays and saves with 100 in the file.
  Node p7(dir, "P7");
  LoadPlayers(p7.door, p7.players);
  p7.state.Cash = 5;
  SavePlayers(p7.door, p7.players);
  EXPECT_EQ(ParsePlayerFile(PlayersFile()).table.Count(), 100);
}

TEST_F(RecordsTest, FileFilledByAnotherNodeDuringTheVisitIsTheRangeFailureOnSave) {
  std::string ninety_nine = HundredPlayers();
  ninety_nine.erase(ninety_nine.rfind("P100,"));
  WritePlayers(ninety_nine);
  state.UserName = "LATECOMER";
  LoadPlayers(door, players);
  Join(door, players, "LATE");
  WritePlayers(HundredPlayers());
  EXPECT_EQ(FailureCodeOf([&] { SavePlayers(door, players); }), code::kOutOfRange);
  EXPECT_EQ(PlayersFile(), HundredPlayers());
}

// The slot a new player takes at the start, before the initiation: $1,000, no alias and no sound
// mode yet. A visit that ended before the initiation did leaves the player new, in that slot.
TEST_F(RecordsTest, ANewPlayersSlotIsTakenAtTheStartAndStaysNewUntilTheInitiationEnds) {
  WritePlayers(kThreePlayers);
  state.UserName = "NEWCOMER";
  state.IsNewPlayer = 1;  // as the month test leaves it
  ASSERT_TRUE(LoadPlayers(door, players));
  EXPECT_EQ(state.IsNewPlayer, 1);
  EXPECT_NE(PlayersFile().find("NEWCOMER,, 1000, 0, 0,12-10-1994,\r\n"), std::string::npos)
      << PlayersFile();

  Node again(dir, "NEWCOMER");
  again.state.IsNewPlayer = 1;
  ASSERT_TRUE(LoadPlayers(again.door, again.players));
  EXPECT_EQ(again.state.IsNewPlayer, 1);
  EXPECT_EQ(again.state.PlayerIndex, again.players.Find("NEWCOMER"));
  EXPECT_EQ(ParsePlayerFile(PlayersFile()).table.Count(), 4);
}

}  // namespace
}  // namespace corvreel
