// corvreel --check, for a board that plays in a league: LEAGUE.CFG, the mailer's folders and the
// board's key. With no LEAGUE.CFG it writes nothing at all.
#pragma once

#include <filesystem>

#include "check/check_report.h"
#include "platform/platform.h"

namespace corvreel::check {

// `clock` dates the packets that wait for a mailer's lock.
void CheckLeague(Report& report, const std::filesystem::path& dir, Clock& clock);

}  // namespace corvreel::check
