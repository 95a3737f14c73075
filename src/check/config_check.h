// corvreel --check's lines for the configuration file, read as start-up reads it
// (handover/config.h): what start-up refuses, and what it would pass over without a word, a
// byte-order mark before line 1 and lines past the sixth.
#pragma once

#include <filesystem>
#include <optional>

#include "check/check_report.h"
#include "handover/command_line.h"
#include "handover/config.h"

namespace corvreel::check {

// The configuration a visit reads (the command line's, as for a visit), judged by the visit's own
// rules; nothing when it cannot be read. A byte-order mark before line 1 is named, and the values
// come back without it, so that the drop file behind it is judged too.
std::optional<ConfigValues> CheckConfiguration(Report& report, const std::filesystem::path& dir,
                                               const CommandLine& command);

}  // namespace corvreel::check
