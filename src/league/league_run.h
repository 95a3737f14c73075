// What the league does: this board's standings sent to every member, what the mailer brought
// merged, the pages written, and a board's key pair made. Each runs under the league's lock
// and never keeps a node waiting long.
#pragma once

#include <filesystem>
#include <functional>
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

// This board's standings as they stand: the month of its player file and its top ten as BLT.
// ranks them.
struct Standings {
  std::string month;
  std::vector<LocalRow> rows;
};
// Reads them (from the player file, under its lock); called under the league's lock, so that the
// packet under the higher sequence number always carries the table that was saved later.
using ReadStandings = std::function<Standings()>;

// Signs this board's standings, read by `read` under the league's lock, under the next sequence
// number, hands them to the mailer for every member and keeps them as this board's standings
// (last month's, when the player file is still last month's); then writes scoreboard.html,
// BLTL. and league.html. Waits at most `lock_wait` seconds for another node; without the lock,
// or without a good secret key, only scoreboard.html is written. Having let go of the lock, it
// runs a sync that another node asked for meanwhile (SyncLeague), failed or not.
SendResult SendStandings(const std::filesystem::path& dir, const LeagueConfig& config, Clock& clock,
                         const ReadStandings& read, double lock_wait);
// The same for standings given as they are.
inline SendResult SendStandings(const std::filesystem::path& dir, const LeagueConfig& config,
                                Clock& clock, std::string_view month,
                                const std::vector<LocalRow>& top_ten, double lock_wait) {
  return SendStandings(
      dir, config, clock,
      [&] {
        return Standings{std::string(month), top_ten};
      },
      lock_wait);
}

struct SyncResult {
  int accepted = 0;  // packets kept, those held for this month among them
  int held = 0;      // packets for next month, held until this board's month turns
  int ignored = 0;
  int bad = 0;
  bool busy = false;  // another node held the lock: this sync was left to it (league/ASKED)
  int waiting = 0;    // members whose packets still wait because the mailer held their .bsy
};

// Reads this league's packets from the inbound (members' first; see league/inbound.h), keeps
// the newest of each board for this month and holds the newest for next month, removes what it
// took or ignored, refuses the rest into league/bad with one line in LEAGUE.LOG, and hands on
// packets still waiting for the mailer. On the hub (or a regional hub) a packet is kept or held
// only once its relay to every neighbour but the one it came from is queued; one whose relay
// cannot be queued stays in the inbound for the next sync. What is kept is written as one batch
// (league/intake.h). When this board's month has turned, last month's standings are put by and what
// was held for the new month is taken first. BLTL. and league.html are written again whenever
// what they show changed: a packet taken, the month turned, the member list changed, or a keep
// whose pages were never written (league/PAGES marked stale first). With nothing arrived,
// nothing waiting or held, no sync asked for and the pages up to date it takes no lock and
// writes nothing. When another node holds the lock past `lock_wait`, it leaves league/ASKED for
// that node (busy); when it lets go of the lock itself, it syncs again while one was asked for.
// `in_visit`: a caller waits on it, so it takes at most kMaxArrivalsPerVisit files (members'
// first) and leaves the rest of a flood, and the mark, to the next sync.
SyncResult SyncLeague(const std::filesystem::path& dir, const LeagueConfig& config, Clock& clock,
                      double lock_wait, bool in_visit = false);

// Hands on the packets still waiting in league/pending, under the league's lock (waiting at most
// `lock_wait` seconds), then runs a sync asked for meanwhile. Returns how many members' packets
// still wait; 0 when another node held the lock, as that node hands them on itself.
int HandOnWaiting(const std::filesystem::path& dir, const LeagueConfig& config, Clock& clock,
                  double lock_wait);

// BLTL. and league.html from the standings kept for the clock's month (league.html with last
// month's too, and when it was made), and league/PAGES: what they were written for.
void WriteLeaguePages(const std::filesystem::path& dir, const LeagueConfig& config, Clock& clock);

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
