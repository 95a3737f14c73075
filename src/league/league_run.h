// What the league does: this board's standings sent to every member, what the mailer brought
// merged, the pages written, and a board's key pair made. Each runs under the league's lock
// and never keeps a node waiting long.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_config.h"
#include "league/league_pages.h"
#include "platform/platform.h"

namespace corvreel::league {

struct SendResult {
  bool sent = false;
  int waiting = 0;    // members whose .bsy was held: their packet goes at the next send
  std::string fault;  // why nothing was sent
};

// Signs this board's top ten for `month` (its rows as BLT. ranks them) under the next sequence
// number, keeps it as this board's standings and hands it to the mailer for every member; then
// writes BLTL. and league.html. Waits at most `lock_wait` seconds for another node.
SendResult SendStandings(const std::filesystem::path& dir, const LeagueConfig& config, Clock& clock,
                         std::string_view month, const std::vector<LocalRow>& top_ten,
                         double lock_wait);

struct SyncResult {
  int accepted = 0;
  int ignored = 0;
  int bad = 0;
  bool busy = false;  // another node held the lock: nothing was looked at
  int waiting = 0;    // members whose packets still wait because the mailer held their .bsy
};

// Reads this league's packets from the inbound (members' first; see league/inbound.h), keeps
// the newest of each board for this month, removes what it took or ignored, refuses the rest
// into league/bad with one line in LEAGUE.LOG, relays what it took to every other member when
// this board is the hub, hands on packets still waiting for the mailer, and writes BLTL. and
// league.html when the standings changed or the month turned. With nothing arrived, nothing
// waiting and the month unturned it takes no lock and writes nothing. `in_visit`: a caller
// waits on it, so it takes at most kMaxArrivalsPerVisit files (members' first) and leaves the
// rest of a flood to the next sync.
SyncResult SyncLeague(const std::filesystem::path& dir, const LeagueConfig& config, Clock& clock,
                      double lock_wait, bool in_visit = false);

// Hands on the packets still waiting in league/pending, under the league's lock (waiting at most
// `lock_wait` seconds). Returns how many members' packets still wait; 0 when another node held
// the lock, as that node hands them on itself.
int HandOnWaiting(const std::filesystem::path& dir, const LeagueConfig& config, Clock& clock,
                  double lock_wait);

// BLTL. and league.html from the standings kept for `month`.
void WriteLeaguePages(const std::filesystem::path& dir, const LeagueConfig& config,
                      std::string_view month);

// scoreboard.html from this board's top ten.
void WriteScoreboardPage(const std::filesystem::path& dir, const std::vector<LocalRow>& rows);

// A new key pair: the secret written to `file`, which must not exist yet and is made readable
// by this user alone. Returns the public key in hexadecimal, or a fault.
struct KeygenResult {
  std::string public_key;
  std::string fault;
};
KeygenResult MakeKeyFile(const std::filesystem::path& file);

// The sequence number that follows `last` at the clock's date and time: the time as
// YYYYMMDDhhmmss when that is larger, so a board whose league folder was lost still sends
// numbers above its old ones.
std::uint64_t NextSequence(std::uint64_t last, Clock& clock);

}  // namespace corvreel::league
