// The caller of a visit: the drop file read from the game directory into the door's fields (its
// bytes are read by handover/drop_file.h), or in local mode the name the sysop types; where the
// caller is, known before start-up writes a byte; and the animation speed factor that follows
// from the caller's connect speed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "handover/command_line.h"
#include "handover/drop_file.h"
#include "terminal/door.h"
#include "terminal/game_state.h"

namespace corvreel {

// The caller of a visit that is not local: the drop file `name` in `dir` (any letter case) read
// by the reader its name chooses, no more of it than that reader uses. A socket handle from the
// command line stands for DOOR32.SYS lines 1 and 2: the caller is on a telnet line on that
// descriptor, whichever file names the caller.
DropFileRead ReadCaller(const std::filesystem::path& dir, const std::string& name,
                        std::optional<long> socket_handle = std::nullopt);

// Start-up's reading of the caller: local mode for a command-line tail of exactly "/L", else
// ReadCaller's caller for DropFile put into the door's fields (the drop file only lowers the
// configured minutes). A drop file's fault is thrown for the error trap.
void IdentifyCaller(Door& door, std::string_view command_line,
                    std::optional<long> socket_handle = std::nullopt);

// Local mode: greets the sysop and asks for the caller's name on the sysop's screen.
void LocalModeCaller(Door& door);

// Where the drop file puts the caller, read ahead of start-up, so that the program knows
// before it writes a byte whether its standard input and output are the caller's. Reads the
// configuration's first line (unless the command line names the drop file) and the drop file as
// start-up reads it. Known only from a drop file its reader takes whole, naming a local caller,
// a port the door has (COM1 to COM4) or a line handed over: anything else (a file missing, cut
// short or unreadable, a port the door has not) is kUnknown, start-up then reports it, and no
// byte of that report may go to a line that could be the caller's. A DOOR32.SYS the reader
// refuses is a line handed over of type 0, standard I/O: it never puts the caller elsewhere than
// on a line handed over or on standard I/O. A socket handle on the command line is the place
// without a file read.
struct CallerPlace {
  enum class Kind { kUnknown, kLocal, kPort, kHandedOver };
  Kind kind = Kind::kUnknown;
  std::string port;        // kPort: "COM1:" to "COM4:"; kLocal from a drop file: "LOCAL"
  int door32_type = -1;    // kHandedOver: DOOR32.SYS line 1
  long door32_handle = 0;  // kHandedOver: DOOR32.SYS line 2
};
CallerPlace PeekCallerPlace(const std::filesystem::path& dir, const CommandLine& command);

// SpeedFactor from ConnectSpeed: one step per 4800 bits per second (6 counts as 5), and 7 in
// local mode.
void ComputeSpeedFactor(SessionState& s);

}  // namespace corvreel
