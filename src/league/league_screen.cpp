/*
 * Shows the league's top ten for the clock's month on the caller's screen and the console. It
 * syncs first, ranks the packets kept for that month with LeagueTopTen, draws one line per rank,
 * then waits for a key.
 */
#include "league/league_screen.h"

#include <exception>
#include <string>

#include "league/league_files.h"
#include "league/league_pages.h"
#include "league/league_run.h"
#include "league/packet.h"
#include "league/standings.h"

namespace corvreel::league {

void ShowLeagueBoard(Door& door, const LeagueConfig& config) {
  SessionState& s = door.s;
  // What arrived, a turned month or a changed member list first, so that the screen shows what
  // BLTL. and league.html show.
  try {
    // A lock_wait of 0 never waits on another node; a failed sync is only logged, and the screen
    // shows what was already kept.
    SyncLeague(door.dir, config, door.io.clock, 0, /*in_visit=*/true);
  } catch (const std::exception& failure) {
    LogLine(door.dir, door.io.clock, std::string("league: ") + failure.what());
  }
  const std::string month = MonthOfDate(door.io.clock.DateText());
  const std::vector<LeagueRow> rows = LeagueTopTen(KeptPackets(door.dir, config, month), config);

  door.SendText(s.CSI + "2J");
  door.SendText(LeagueFrame(config.league));
  door.StatusLine();
  door.GotoXY(10, 6);
  door.SendText(s.CSI + "1;37;40m" + LeagueHeader());
  door.SendText(s.CSI + "1;33;40m");
  int rank = 0;
  for (const LeagueRow& row : rows) {
    ++rank;
    // Rank n lands on screen row 7 + n, under the header at row 6.
    door.GotoXY(10, static_cast<float>(7 + rank));
    const std::string shown = LeagueScreenRow(rank, row);
    door.ToCaller(shown + "\r");
    door.ToConsole(shown + "\r\n");
  }
  door.GotoXY(10, 18);
  door.SendText(s.CSI + "1;37;40m" + LeagueMonthLine(month));
  door.StatusLine();
  door.GotoXY(68, 24);
  door.SendText(s.CSI + "1;33;40m<Enter>");
  s.ExitReason.clear();
  door.GetKey("N");
  door.PlaySound(s.SoundMode, s.ClickTune);
}

}  // namespace corvreel::league
