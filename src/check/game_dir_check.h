// corvreel --check: is this game directory ready for callers? Reads the configuration and the
// drop file as a visit would, and looks at the screen files, the access to the directory and
// the player file, the lock, the caller's line and the file system. One line per check, in
// plain words, with what to do about a failure. Changes nothing: no file is made, written or
// locked, and no line is opened.
#pragma once

#include <filesystem>
#include <ostream>

#include "handover/command_line.h"
#include "platform/platform.h"
#include "platform/system_probe.h"

namespace corvreel {

// The exit status of the check.
inline constexpr int kDirectoryReady = 0;
inline constexpr int kDirectoryNotReady = 1;

// Checks the game directory `dir` for the command line's configuration (its tail, as for a
// visit) and drop file (--dropfile, else the configuration's). Writes one line per check to
// `out` and a last line with the verdict; returns kDirectoryReady when nothing failed (warnings
// and notes do not count), else kDirectoryNotReady. `clock` dates what waits for a mailer.
int CheckGameDir(const std::filesystem::path& dir, const CommandLine& command, SystemProbe& system,
                 Clock& clock, std::ostream& out);

}  // namespace corvreel
