/*
 * Runs the league part of the check and writes every result to the shared Report. It reads
 * LEAGUE.CFG through the league reader and reports the league, this board and the member count. It
 * then checks the mailer's two folders and runs the mailer-account and pending-packet checks. It
 * counts the members reached through the hub and through each route, and last checks the board's
 * secret key. A LEAGUE.CFG that does not parse gives one failure and nothing after it.
 */
#include "check/league_check.h"

#include "check/mailer_check.h"
#include "league/league_config.h"
#include "platform/files.h"

namespace corvreel::check {
namespace {

namespace fs = std::filesystem;

// A folder of the mailer's that the door must read and write (it adds to .flo files in the
// outbound and removes the packets it took from the inbound).
void CheckFolder(Report& report, std::string_view what, const fs::path& folder) {
  const std::string name = "league " + std::string(what) + " " + folder.string();
  std::error_code error;
  // With an error_code, is_directory does not throw: a missing path and a failed stat both come
  // out false here.
  if (!fs::is_directory(folder, error)) {
    report.Fail(name + ": not a directory. Make it, or name the mailer's own in LEAGUE.CFG.");
  } else if (const int refused = AccessError(folder, Access::kReadWrite)) {
    report.Fail(name + ": this user may not read and write in it (" + Reason(refused) +
                "). Put the BBS's user in the mailer's group and give the group write access.");
  } else {
    report.Ok(name + ": readable and writable");
  }
}

}  // namespace

void CheckLeague(Report& report, const fs::path& dir, Clock& clock) {
  const auto read = league::ReadLeagueConfig(dir);
  // An empty result means there is no LEAGUE.CFG, so the check writes no league line at all.
  if (!read) return;
  if (!read->config) {
    report.Fail("LEAGUE.CFG: " + read->fault + ". See docs/league.md.");
    return;
  }
  const league::LeagueConfig& config = *read->config;
  report.Ok("LEAGUE.CFG: league " + Quoted(config.league) + ", this board " +
            league::AddressText(config.address) + " " + Quoted(config.Self().name) + ", " +
            std::to_string(config.members.size()) + " members");
  CheckFolder(report, "outbound", config.outbound);
  CheckFolder(report, "inbound", config.inbound);
  CheckMailerAccount(report, dir, config);
  CheckPending(report, dir, config, clock);
  // Each bool adds 0 or 1. Example: members self, B and C, with RouteTo(B) giving the hub and
  // RouteTo(C) giving C, make through 1.
  if (config.hub) {
    std::size_t through = 0;
    for (const league::Member& member : config.members) {
      through +=
          member.address != config.address && config.RouteTo(member.address) != member.address;
    }
    // When IsHub holds, this board is the hub itself, so the count is not shown.
    report.Ok(config.IsHub() ? "league hub: this board relays every member's packets to the rest"
                             : "league hub " + league::AddressText(*config.hub) + ": " +
                                   std::to_string(through) + " members reached through it");
  }
  for (const league::Route& route : config.routes) {
    std::size_t through = 0;
    for (const league::Member& member : config.members) {
      // The via node is left out of the count, since reaching it needs no relay.
      through += config.RouteTo(member.address) == route.via && member.address != route.via;
    }
    report.Ok("league route " + league::AddressText(route.via) + ": " + std::to_string(through) +
              " members reached through it");
  }
  const league::SecretRead secret = league::ReadBoardSecret(config);
  // With no seed, the fault text finishes the sentence that starts "league secret key".
  if (!secret.seed) {
    report.Fail("league secret key " + secret.fault);
  } else {
    report.Ok("league secret key: readable by this user only, and matches the member list");
  }
}

}  // namespace corvreel::check
