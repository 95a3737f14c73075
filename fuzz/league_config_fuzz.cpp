// LEAGUE.CFG as the door reads it: whatever it holds, a configuration read from it is one the
// league can use, its names are safe for screens and files, whole within their bound and cut to
// fit the league's board on the screen, and every member is reached directly or through a hub
// that is a member.
#include <cstdint>
#include <string>

#include "fuzz_door.h"
#include "league/league_config.h"

using namespace corvreel;
using namespace corvreel::league;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ConfigRead read = ParseLeagueConfig(fuzz::Bytes(data, size), "/games/reels");
  fuzz::Require(read.config.has_value() == read.fault.empty());
  if (!read.config) return 0;
  const LeagueConfig& config = *read.config;
  fuzz::Require(!config.league.empty() && config.Find(config.address) != nullptr);
  fuzz::Require(config.members.size() <= kMaxMembers && config.outbound_zone > 0);
  fuzz::Require(config.outbound.is_absolute() && config.inbound.is_absolute() &&
                config.secret.is_absolute());
  for (const Member& member : config.members) {
    fuzz::Require(!member.name.empty() && member.name.size() <= kMaxNameBytes);
    fuzz::Require(BoardName(member.name).size() <= kBoardNameWidth);
    for (const char c : member.name) fuzz::Require(static_cast<unsigned char>(c) >= 32 && c != 127);
  }
  // The hub and the members it reaches are members; every member's route is a member.
  fuzz::Require(!config.hub || config.Find(*config.hub) != nullptr);
  for (const Member& member : config.members) {
    fuzz::Require(config.Find(config.RouteTo(member.address)) != nullptr);
  }
  fuzz::Require(config.stale_busy_minutes > 0);
  return 0;
}
