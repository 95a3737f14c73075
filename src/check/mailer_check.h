// corvreel --check for a league board: whether the mailer's account (LEAGUE.CFG's mailer-user, or
// the outbound's owner) could write what the door makes for it, and the packets that wait for
// the mailer's lock. Looks only; changes nothing.
#pragma once

#include <filesystem>

#include "check/check_report.h"
#include "league/league_config.h"
#include "platform/platform.h"

namespace corvreel::check {

// The .flo files the door makes in the outbound (the mailer rewrites them) and the folders of
// league/out (the mailer removes each packet it sent): a warning for each the mailer's account
// could not write, with the door under this process's umask.
void CheckMailerAccount(Report& report, const std::filesystem::path& dir,
                        const league::LeagueConfig& config);

// How many packets wait in league/pending for a member's lock, and how long the oldest has.
void CheckPending(Report& report, const std::filesystem::path& dir,
                  const league::LeagueConfig& config, Clock& clock);

}  // namespace corvreel::check
