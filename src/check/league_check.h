// corvreel --check, for a board that plays in a league: LEAGUE.CFG, the mailer's folders and the
// board's key. With no LEAGUE.CFG it writes nothing at all.
#pragma once

#include <filesystem>

#include "check/check_report.h"

namespace corvreel::check {

void CheckLeague(Report& report, const std::filesystem::path& dir);

}  // namespace corvreel::check
