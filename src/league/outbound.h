// Handing packets to the mailer through its BinkleyTerm-style outbound. For each member the
// door takes the member's .bsy lock (made new, never waited for), adds the packet's path with
// "^" in front (send, then delete) to the member's .flo, and removes the .bsy. While the mailer
// or another program holds the .bsy, the packet waits in league/pending and goes at the next
// save or send; a newer packet for that member takes the place of one still waiting.
#pragma once

#include <filesystem>
#include <string_view>

#include "league/ftn_address.h"
#include "league/league_config.h"

namespace corvreel::league {

enum class Listed { kListed, kBusy };

// Under the .bsy at `place`: moves the file `waiting` to `sent` and adds "^" and the absolute
// path of `sent` as a line of the .flo. kBusy, at once and with nothing moved, when the .bsy is
// there. Other failures throw, with `waiting` left where it was.
Listed HandOver(const OutboundPlace& place, const std::filesystem::path& waiting,
                const std::filesystem::path& sent);

// Puts `packet` under the name `file_name` into league/pending for every member but this board
// (replacing what still waits there), then FlushPending. Run under the league's lock.
void QueueForMembers(const std::filesystem::path& dir, const LeagueConfig& config,
                     std::string_view packet, std::string_view file_name);

// Moves each waiting packet to league/out and lists it in its member's .flo. Returns how many
// still wait because their member's .bsy was held. Run under the league's lock.
int FlushPending(const std::filesystem::path& dir, const LeagueConfig& config);

}  // namespace corvreel::league
