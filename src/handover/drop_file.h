// Who the caller is: the drop file that the BBS leaves (DOOR.SYS, DORINFOx.DEF or DOOR32.SYS)
// names the caller, the line, the speeds, the minutes left and whether the caller's terminal
// does ANSI; in local mode the sysop types the name. Also the animation speed factor that
// follows from the connect speed.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "handover/command_line.h"
#include "platform/failure.h"
#include "terminal/door.h"
#include "terminal/game_state.h"

namespace corvreel {

// The reader a drop file's name chooses (any letter case): "32.SYS" DOOR32.SYS, then "SYS"
// DOOR.SYS and "DEF" DORINFOx.DEF. With any other ending no reader runs.
enum class DropKind { kNone, kDoorSys, kDorinfo, kDoor32 };
DropKind KindOfDropFile(std::string_view name);

// The reader's name as the sysop knows the file: "DOOR32.SYS", "DOOR.SYS", "DORINFOx.DEF"; empty
// for none.
std::string_view ReaderName(DropKind kind);

// The caller as a drop file names them, each value no wider than what it fills.
struct DropFileCaller {
  // "COM2:" (DOOR.SYS and DORINFOx.DEF; "LOCAL" for COM0), or for a line handed over what it is:
  // "SOCKET", "SERIAL" or "STDIO". Empty when no reader ran.
  std::string CommPort;
  std::string ConnectSpeed;
  std::string PortSpeed;
  std::string UserName;  // upper case
  std::string Graphics;  // "GR" for ANSI
  float DropMinutes = 0;
  int Door32Type = -1;  // DOOR32.SYS line 1 (0 local, 1 serial, 2 telnet); -1 without it
  long Door32Handle = 0;
};

// A drop file as read: the caller, or what is wrong with the file.
struct DropFileRead {
  DropFileCaller caller;
  // The file missing, unreadable or cut short: a visit ends with this failure's report.
  std::optional<Failure> fault;
};

// The caller from the bytes of a drop file `name` of `kind`: the first 20 lines of a DOOR.SYS
// (the long 52-line file included), the first 12 of a DORINFOx.DEF, the 11 of a DOOR32.SYS (the
// line handed over, the speed, the real name, the minutes left, in seconds from WWIV, whose BBS
// id on line 4 begins "WWIV" in any letter case, and the emulation, 0 for no ANSI). Fewer lines
// than the reader reads are a read past the end. kNone reads nothing and finds no fault.
DropFileRead ParseDropFile(DropKind kind, std::string_view bytes, const std::string& name);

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
