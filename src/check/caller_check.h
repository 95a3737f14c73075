// The caller's side of the game directory check: the settings in the environment, the drop file
// read by the visit's own reader, and the line the visit would open, looked at but never opened
// (opening a serial line moves its modem lines).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "check/check_report.h"
#include "handover/command_line.h"
#include "handover/config.h"
#include "platform/system_probe.h"

namespace corvreel::check {

// Every setting of words in the environment that the door does not take, named with the words
// it does take; and every port set to a device that is not there.
void CheckSettings(Report& report, SystemProbe& system);

// The drop file and the caller's line. `config` is the configuration as read, when it could
// be (its drop file the one a visit reads: --dropfile, else line 1).
void CheckCaller(Report& report, const std::filesystem::path& dir, const CommandLine& command,
                 const std::optional<ConfigValues>& config, SystemProbe& system);

}  // namespace corvreel::check
