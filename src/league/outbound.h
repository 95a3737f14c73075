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

#include "league/ftn_address.h"
#include "league/league_config.h"
#include "platform/platform.h"

namespace corvreel::league {

enum class Listed { kListed, kBusy };

// Under the .bsy at `place`: moves the file `waiting` to `sent` and adds "^" and the absolute
// path of `sent` as a line of the .flo. kBusy, at once and with nothing moved, when the .bsy is
// there. Other failures throw, with `waiting` left where it was.
Listed HandOver(const OutboundPlace& place, const std::filesystem::path& waiting,
                const std::filesystem::path& sent);

// Puts `packet` of the board `origin` under the name `file_name` into league/pending for every
// member but this board and `origin`: for each, to the member itself or to the hub that relays
// for it (replacing a packet of `origin` that still waits there). All or nothing: when it
// throws, nothing new waits. Run under the league's lock; FlushPending hands them over.
void QueueForMembers(const std::filesystem::path& dir, const LeagueConfig& config,
                     std::string_view packet, std::string_view file_name, const FtnAddress& origin);

// Moves each waiting packet to league/out and lists it in its member's .flo. Returns how many
// members' packets still wait because their .bsy was held. Run under the league's lock.
int FlushPending(const std::filesystem::path& dir, const LeagueConfig& config, Clock& clock);

}  // namespace corvreel::league
