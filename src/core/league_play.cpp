#include "core/league_play.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "league/league_files.h"
#include "league/league_run.h"
#include "league/packet.h"
#include "platform/files.h"
#include "records/game_files.h"
#include "records/player_file.h"
#include "records/scoreboard.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;

// Seconds a save or a sync waits for another node's hold on the league (a sync that finds it held
// leaves its work to the holder); --league-send waits longer, as nobody is waiting on it.
constexpr double kVisitLockWait = 2.0;
constexpr double kCommandLockWait = 30.0;

// Pauses, in seconds, before a command tries again to hand on packets whose .bsy was held. The
// mailer holds a member's .bsy for the length of a session, often one that runs beside the
// session whose exec line started this sync: a hub that waited for the next run to relay would
// leave them waiting for the next packet or the scheduler. A visit never waits for it.
constexpr double kBusyRetryPauses[] = {1.0, 2.0, 4.0};

// Tries the packets still waiting again after each pause while any wait; returns how many
// members' packets wait after that.
int RetryWaiting(const fs::path& dir, const league::LeagueConfig& config, Clock& clock,
                 int waiting) {
  for (const double pause : kBusyRetryPauses) {
    if (waiting == 0) break;
    clock.SleepUntil(clock.Monotonic() + pause);
    waiting = league::HandOnWaiting(dir, config, clock, kCommandLockWait);
  }
  return waiting;
}

// This board's name as its member line in LEAGUE.CFG gives it (a key retired keeps it), else
// the words the sysop replaces.
std::string BoardsName(const std::optional<league::ConfigRead>& read) {
  if (read && read->config) {
    if (const league::Member* self = read->config->Find(read->config->address)) return self->name;
  }
  return "BOARD NAME";
}

int Keygen(const fs::path& dir, std::ostream& out, std::ostream& err) {
  const auto read = league::ReadLeagueConfig(dir);
  const fs::path file =
      read && read->config ? read->config->secret : dir / std::string("LEAGUE.KEY");
  const league::KeygenResult made = league::MakeKeyFile(file);
  if (!made.fault.empty()) {
    err << "corvreel: no key made: " << made.fault << '\n';
    return 1;
  }
  out << "secret key written to " << file.string() << " (readable by this user only)\n"
      << "public key: " << made.public_key << '\n'
      << "this board's line for every member's LEAGUE.CFG:\n"
      << "member "
      << (read && read->config ? league::AddressText(read->config->address) : "ZONE:NET/NODE")
      << ' ' << made.public_key << ' ' << BoardsName(read) << '\n';
  return 0;
}

// The player file as it stands: its month and its top ten as BLT. ranks them; `no_date` is the
// month of a file without a date, whose rows are none.
league::Standings FileStandings(const fs::path& dir, const std::string& no_date) {
  const auto path = FindFile(dir, files::kPlayers);
  if (!path) return {no_date, {}};
  PlayerFile file = ParsePlayerFile(ReadWholeFile(*path, std::string(files::kPlayers)));
  const std::string month = league::MonthOfDate(file.date);
  if (month.empty()) return {no_date, {}};
  SortRankOrder(file.table);
  return {month, LocalTopTen(file.table)};
}

// The player file's lock for a command, which has no door: tried again after short sleeps on the
// clock for as long as a visit would wait. Throws when another node held it all that time.
RecordLock LockPlayersFromCommand(const fs::path& dir, Clock& clock) {
  const auto found = FindFile(dir, files::kLock);
  const fs::path path = found ? *found : dir / std::string(files::kLock);
  const std::string device(files::kLock);
  const double until = clock.Monotonic() + kLockWaitSeconds;
  for (;;) {
    if (auto lock = RecordLock::TryExclusive(path, device)) return std::move(*lock);
    if (clock.Monotonic() >= until) {
      throw std::runtime_error("another node held Player.$$$ for " +
                               std::to_string(kLockWaitSeconds) + " seconds");
    }
    clock.SleepUntil(std::min(until, clock.Monotonic() + kLockRetryMax));
  }
}

int Send(const fs::path& dir, const league::LeagueConfig& config, Clock& clock, std::ostream& out,
         std::ostream& err) {
  const std::string month = league::MonthOfDate(clock.DateText());
  std::size_t players = 0;
  const auto read = [&] {
    const RecordLock lock = LockPlayersFromCommand(dir, clock);
    league::Standings standings = FileStandings(dir, month);
    // A file of last month is last month's standings: this month has none yet.
    if (standings.month != month) standings = {month, {}};
    players = standings.rows.size();
    return standings;
  };
  const league::SendResult sent = league::SendStandings(dir, config, clock, read, kCommandLockWait);
  if (!sent.sent) {
    err << "corvreel: " << sent.fault << '\n';
    return 1;
  }
  const int waiting = RetryWaiting(dir, config, clock, sent.waiting);
  out << "standings of " << month << " sent: " << players << " players";
  if (waiting > 0)
    out << "; " << waiting << " members' mail was busy, sent next time (see LEAGUE.LOG)";
  out << '\n';
  return 0;
}

int Sync(const fs::path& dir, const league::LeagueConfig& config, Clock& clock, std::ostream& out) {
  // A node at the league takes what came for this sync before it lets go: no long wait for it.
  const league::SyncResult result = league::SyncLeague(dir, config, clock, kVisitLockWait);
  if (result.busy) {
    out << "another node is at the league: it takes what arrived before it lets go\n";
    return 0;
  }
  const int waiting = RetryWaiting(dir, config, clock, result.waiting);
  out << "packets taken: " << result.accepted << ", ignored: " << result.ignored
      << ", bad: " << result.bad << (result.bad > 0 ? " (see LEAGUE.LOG)" : "");
  if (waiting > 0) out << "; " << waiting << " members' mail was busy, sent next time";
  out << '\n';
  return 0;
}

}  // namespace

void StartLeague(Visit& visit) {
  Door& door = visit.door;
  try {
    const auto read = league::ReadLeagueConfig(door.dir);
    if (!read) return;
    if (!read->config) {
      league::LogLine(door.dir, door.io.clock, "LEAGUE.CFG: " + read->fault + "; no league play");
      return;
    }
    visit.league = *read->config;
    league::SyncLeague(door.dir, *visit.league, door.io.clock, 0, /*in_visit=*/true);
  } catch (const std::exception& failure) {
    league::LogLine(door.dir, door.io.clock, std::string("league: ") + failure.what());
  }
}

void SendStandingsAfterSave(Visit& visit) {
  if (!visit.league) return;
  Door& door = visit.door;
  try {
    // The file as it stands, not this visit's table: another node may have saved after it.
    const std::string month = league::MonthOfDate(visit.s.PlayerFileDate);
    league::SendStandings(
        door.dir, *visit.league, door.io.clock,
        [&] {
          const RecordLock lock = LockPlayerFile(door, LockWait::kAfterHangUp);
          return FileStandings(door.dir, month);
        },
        kVisitLockWait);
  } catch (const std::exception& failure) {
    league::LogLine(door.dir, door.io.clock, std::string("no standings sent: ") + failure.what());
  }
}

std::vector<league::LocalRow> LocalTopTen(const PlayerTable& players) {
  std::vector<league::LocalRow> rows;
  for (const BoardRow& row : TopTen(players)) {
    const PlayerRecord& record = players.Slot(row.slot);
    rows.push_back({record.Alias, record.Money,
                    static_cast<std::int64_t>(RoundHalfEven(record.SpinsTotal)), record.LastDate});
  }
  return rows;
}

int RunLeagueCommand(CommandLine::Action action, const fs::path& dir, Clock& clock,
                     std::ostream& out, std::ostream& err) {
  try {
    if (action == CommandLine::Action::kLeagueKeygen) return Keygen(dir, out, err);
    const auto read = league::ReadLeagueConfig(dir);
    if (!read) {
      err << "corvreel: no LEAGUE.CFG here: this board plays in no league\n";
      return 1;
    }
    if (!read->config) {
      err << "corvreel: LEAGUE.CFG: " << read->fault << '\n';
      return 1;
    }
    if (action == CommandLine::Action::kLeagueSend)
      return Send(dir, *read->config, clock, out, err);
    return Sync(dir, *read->config, clock, out);
  } catch (const std::exception& failure) {
    err << "corvreel: " << failure.what() << '\n';
    league::LogLine(dir, clock, failure.what());
    return 1;
  }
}

}  // namespace corvreel
