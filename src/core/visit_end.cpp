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

namespace {

// How the visit's record stood when a hang-up's save could not be made: enough for the sysop to
// put it back by hand.
Failure WithWhatWasLost(const Failure& dropped, const SessionState& s) {
  Failure report(dropped.code, dropped.device,
                 std::string(dropped.what()) + "; not saved: " + s.UserName + " with $" +
                     std::to_string(static_cast<long long>(s.Cash) + s.BankBalance) + ", " +
                     std::to_string(static_cast<long long>(s.SpinsToday)) + " spins today",
                 dropped.where);
  return report;
}

// Ends a run that failed: a hang-up keeps what was played, anything else is the trap's end.
int EndFailed(Visit& visit, const Failure& failure) {
  Door& door = visit.door;
  if (!failure.caller_gone) return EndOnFailure(door, failure);
  if (visit.ended) return EndQuietly(door);
  const Trapped kept = RunTrapped([&visit] { KeepRecord(visit, Keeping::kAfterHangUp); });
  // The sysop's F2 during the hang-up's save: the program ends at once, nothing more reported.
  if (kept.way == Trapped::Way::kEnded && kept.ending == Ending::kAtOnce) return kept.status;
  if (!kept.failure) return EndOnFailure(door, failure);
  const Failure lost = WithWhatWasLost(*kept.failure, visit.s);
  return EndOnFailure(door, failure, &lost);
}

// The one place the program lets go of the caller's line, however it ended: the last words of an
// end at once are given the line only as long as it takes them without waiting, and the line is
// closed with the caller still connected.
void LetGoOfLine(Visit& visit, Ending ending) {
  Door& door = visit.door;
  if (ending == Ending::kAtOnce) {
    try {
      door.FlushWithin(kAtOnceSeconds);
    } catch (const Failure&) {
      // A dead line takes no last words.
    }
  }
  if (door.io.link != nullptr) door.io.link->Close();
}

}  // namespace

int RunVisit(Visit& visit, const std::function<void()>& steps) {
  Trapped run = RunTrapped(steps);
  if (run.way == Trapped::Way::kTimedOut) run = RunTrapped([&visit] { EndSession(visit); });
  // However it ended, the visit's own steps are over: nothing is written again from here on.
  if (visit.lines != nullptr) visit.lines->StopRetrying();
  const int status = run.way == Trapped::Way::kFailed ? EndFailed(visit, *run.failure) : run.status;
  LetGoOfLine(visit, run.way == Trapped::Way::kEnded ? run.ending : Ending::kInOrder);
  return status;
}

}  // namespace corvreel
