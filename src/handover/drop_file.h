// Who the caller is: the drop file that the BBS leaves (DOOR.SYS, DORINFOx.DEF or DOOR32.SYS)
// names the caller, the line, the speeds, the minutes left and whether the caller's terminal
// does ANSI; in local mode the sysop types the name. Also the animation speed factor that
// follows from the connect speed.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "handover/command_line.h"
#include "terminal/door.h"
#include "terminal/game_state.h"

namespace corvreel {

// Fills the caller's fields for the command-line tail: local mode for exactly "/L", else the
// reader that the end of DropFile chooses (any letter case): "32.SYS" DOOR32.SYS, then "SYS"
// DOOR.SYS and "DEF" DORINFOx.DEF. With any other ending no reader runs and CommPort stays
// empty. A socket handle from the command line stands for DOOR32.SYS lines 1 and 2: the caller
// is on a telnet line on that descriptor, whichever file names the caller.
void IdentifyCaller(Door& door, std::string_view command_line,
                    std::optional<long> socket_handle = std::nullopt);

// Local mode: greets the sysop and asks for the caller's name on the sysop's screen.
void LocalModeCaller(Door& door);

// Reads the first 20 lines of a DOOR.SYS drop file (the long 52-line file included).
void ReadDoorSys(Door& door);

// Reads the first 12 lines of a DORINFOx.DEF drop file.
void ReadDorinfo(Door& door);

// Reads the 11 lines of a DOOR32.SYS drop file: the line the BBS handed over (type and
// handle), the speed, the real name, the minutes left (seconds from WWIV, whose BBS id on line
// 4 begins "WWIV" in any letter case) and the emulation (0 is no ANSI).
void ReadDoor32Sys(Door& door);

// Where the drop file puts the caller, read ahead of start-up, so that the program knows
// before it writes a byte whether its standard input and output are the caller's. Reads only
// the configuration's first line (unless the command line names the drop file) and the
// drop file's line that says it; a file that cannot be read gives kUnknown, and start-up then
// reports it as usual. A socket handle on the command line is the place without a file read.
struct CallerPlace {
  enum class Kind { kUnknown, kLocal, kPort, kHandedOver };
  Kind kind = Kind::kUnknown;
  std::string port;        // kPort: "COM1:" to "COM4:" or any other name the file gives
  int door32_type = -1;    // kHandedOver: DOOR32.SYS line 1
  long door32_handle = 0;  // kHandedOver: DOOR32.SYS line 2
};
CallerPlace PeekCallerPlace(const std::filesystem::path& dir, const CommandLine& command);

// SpeedFactor from ConnectSpeed: one step per 4800 bits per second (6 counts as 5), and 7 in
// local mode.
void ComputeSpeedFactor(SessionState& s);

}  // namespace corvreel
