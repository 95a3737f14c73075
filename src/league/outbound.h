// Handing packets to the mailer through its BinkleyTerm-style outbound. For each member the
// door takes the member's .bsy lock (made new, never waited for), adds the packet's path with
// "^" in front (send, then delete) to the member's .flo, and removes the .bsy. While the mailer
// or another program holds the .bsy, the packet waits in league/pending and goes at the next
// save, send or sync, with a line in LEAGUE.LOG that says who holds it since when; a newer
// packet of the same board for that member takes the place of one still waiting. A .bsy older
// than the league's stale bound whose holder is no longer alive is taken as left over by a
// mailer that died: logged and removed.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"
#include "league/league_config.h"
#include "platform/platform.h"

namespace corvreel::league {

enum class Listed { kListed, kBusy };

// Under the .bsy at `place`: moves the files `waiting` into the folder `out`, flushes it, and
// adds "^" and the absolute path of each as lines of the .flo in one write. kBusy, at once and
// with nothing moved, when the .bsy is there. Other failures throw, with `waiting` left where
// they were.
Listed HandOver(const OutboundPlace& place, const std::vector<std::filesystem::path>& waiting,
                const std::filesystem::path& out);

// Puts the packet of the board `origin` whose bytes were written (and flushed) at `written`
// under the name `file_name` into league/pending for every member but this board and `origin`:
// for each, to the member itself or to the neighbour that passes it on, never back towards
// `origin` (an older packet of `origin` still waiting there is not handed over after it). Each is a
// hard link to the one file: a relay writes and flushes a packet once, however many members there
// are. All or nothing: when it throws, nothing new waits. Run under the league's lock; FlushPending
// hands them over.
void QueueForMembers(const std::filesystem::path& dir, const LeagueConfig& config,
                     const std::filesystem::path& written, std::string_view file_name,
                     const FtnAddress& origin);

// Moves each member's waiting packets (the newest of each board; older ones are removed) to
// league/out and lists them in its .flo, one flush of
// the folder and one of the .flo for each member. Returns how many members' packets still wait
// because their .bsy was held or their .flo could not be written (logged); their place in
// league/pending is flushed so that they wait for certain. Run under the league's lock.
int FlushPending(const std::filesystem::path& dir, const LeagueConfig& config, Clock& clock);

}  // namespace corvreel::league
