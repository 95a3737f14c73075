#include "records/scoreboard_screen.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "records/end_of_visit.h"
#include "records/game_files.h"
#include "records/players.h"
#include "records/scoreboard.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kLastMonthQuestion =
    "\x1b[1;37;40mWould you like to view Last Month's ScoreBoard? <Y/n> ";
constexpr std::string_view kNoLastMonth =
    "\x1b[0;36;40mSorry, No Last Month's ScoreBoard Available..";

}  // namespace

void ShowScoreboard(Door& door, PlayerTable& players) {
  SessionState& s = door.s;
  LoadPlayers(door, players);
  MarkPlayedToday(door, players);
  RankPlayers(door, players);
  const std::vector<BoardRow> rows = TopTen(players);

  door.SendText(s.CSI + "2J");
  door.SendText(s.ScoreboardFrame);
  door.StatusLine();
  door.GotoXY(10, 6);
  door.SendText(s.CSI + "1;37;40m" + std::string(kScoreboardHeader));
  door.SendText(s.CSI + "1;33;40m");
  for (const BoardRow& row : rows) {
    door.GotoXY(10, static_cast<float>(7 + row.rank));
    const std::string shown = ScreenRow(row.rank, players.Slot(row.slot));
    door.ToCaller(shown + "\r");
    door.ToConsole(shown + std::string(kLineEnd));
  }
  // The files get the board as the player file holds it, not as shown: a visit that ends without
  // a save (a hang-up before any play, F2) must leave no unsaved figures on them. After Q the
  // save that follows writes them again with the caller's record kept.
  WriteBoardsAsFileHolds(door);
  door.GotoXY(1, 19);

  door.GotoXY(1, 24);
  door.SendText(kLastMonthQuestion);
  door.StatusLine();
  s.ExitReason.clear();
  door.GetKey("N");
  door.PlaySound(s.SoundMode, s.ClickTune);
  if (s.ExitReason == "N") return;

  door.SendText(s.CSI + "2J");
  door.GotoXY(1, 1);
  if (const auto last_month = FindFile(door.dir, files::kLastMonthBoard); !last_month) {
    door.SendText(kNoLastMonth);
  } else {
    s.CurrentFile = "bltg.lmo";
    std::string board = ReadWholeFile(*last_month, s.CurrentFile);
    if (const auto end = board.find('\x1a'); end != std::string::npos) board.resize(end);
    std::size_t at = 0;
    while (at < board.size()) {
      std::size_t end = board.find('\r', at);
      if (end == std::string::npos) end = board.size();
      door.SendText(std::string_view(board).substr(at, end - at));
      door.SendText(s.LfCr);
      at = end + 1;
      if (at < board.size() && board[at] == '\n') ++at;
    }
  }
  door.StatusLine();
  door.GotoXY(68, 24);
  door.SendText(s.CSI + "1;33;40m<Enter>");
  door.GetKey("N");
  door.PlaySound(s.SoundMode, s.ClickTune);
}

}  // namespace corvreel
