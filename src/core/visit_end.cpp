#include "core/visit_end.h"

#include <optional>

#include "core/league_play.h"
#include "errors/error_trap.h"
#include "records/players.h"
#include "records/scoreboard_screen.h"

namespace corvreel {
namespace {

enum class Keeping {
  kInOrder,     // the orderly end: the player file's lock waited for as long as any save waits
  kAfterHangUp  // the caller is gone: a short wait, and nothing sent down the line
};

// Keeps what the visit played, once: the caller's record (played today) saved with the month's
// boards, then the league told. The visit has ended from then on, and so it has when there was
// nothing to keep. After a hang-up only a caller who played has anything to keep: before the
// first play the file already holds it all. A save that fails leaves the visit not ended, so a
// hang-up during the orderly save's wait still keeps the record the hang-up's way.
void KeepRecord(Visit& visit, Keeping how) {
  if (visit.ended) return;
  Door& door = visit.door;
  const SessionState& s = visit.s;
  const bool keep = s.PlayerLoaded && (how == Keeping::kInOrder || s.Played);
  if (keep) {
    MarkPlayedToday(door, visit.players);
    if (how == Keeping::kInOrder) {
      SavePlayers(door, visit.players);
    } else {
      SaveAfterHangUp(door, visit.players);
    }
  }
  visit.ended = true;
  if (keep) SendStandingsAfterSave(visit);
}

// The notice under the goodbye box, from how the visit came to its end. The quit key and the
// watchdog's time limit both say "Q"; only the clock tells them apart.
GoodbyeNotice NoticeFor(const SessionState& s) {
  if (s.ExitReason == "K") return GoodbyeNotice::kIdle;
  if (s.ExitReason == "Q" && s.SecondsUsed > 60 * s.MinutesAllowed) return GoodbyeNotice::kTimeUp;
  return GoodbyeNotice::kNone;
}

}  // namespace

void EndSession(Visit& visit) {
  Door& door = visit.door;
  SessionState& s = visit.s;
  GoodbyeNotice notice = NoticeFor(s);
  if (s.PlayerLoaded && s.ExitReason == "Q") {
    try {
      ShowScoreboard(door, visit.players);
    } catch (const VisitTimedOut&) {
      // The watchdog ended one of the board's questions: idle too long, or out of time.
      notice = s.ExitReason == "K" ? GoodbyeNotice::kIdle : GoodbyeNotice::kTimeUp;
    }
    // The board's last question (or its <Enter>) would stay on row 24 under the goodbye box.
    door.GotoXY(1, 24);
    door.SendText(s.CSI + "0m" + s.CSI + "K");
  }
  KeepRecord(visit, Keeping::kInOrder);
  SayGoodbye(door, notice);
}

void TurnAway(Visit& visit, TurnedAway why) {
  visit.ended = true;
  SayTurnedAway(visit.door, why);
}

int RunVisit(Visit& visit, const std::function<void()>& steps) {
  Door& door = visit.door;
  Trapped run = RunTrapped(steps);
  if (run.way == Trapped::Way::kTimedOut) run = RunTrapped([&visit] { EndSession(visit); });
  if (run.way != Trapped::Way::kFailed) return run.status;
  const Failure& failure = *run.failure;
  if (!failure.caller_gone) return EndOnFailure(door, failure);
  if (visit.ended) return EndQuietly(door);
  const Trapped kept = RunTrapped([&visit] { KeepRecord(visit, Keeping::kAfterHangUp); });
  return EndOnFailure(door, failure, kept.failure ? &*kept.failure : nullptr);
}

}  // namespace corvreel
