// Who the caller is, as the drop file that the BBS leaves (DOOR.SYS, DORINFOx.DEF or DOOR32.SYS)
// says it: the caller, the line, the speeds, the minutes left and whether the caller's terminal
// does ANSI. Pure: bytes in, values (or what is wrong) out. Reading the file from the game
// directory, local mode and the speed factor: handover/caller.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace corvreel {

// The reader a drop file's name chooses (any letter case): "32.SYS" DOOR32.SYS, then "SYS"
// DOOR.SYS and "DEF" DORINFOx.DEF. With any other ending no reader runs.
enum class DropKind { kNone, kDoorSys, kDorinfo, kDoor32 };
DropKind KindOfDropFile(std::string_view name);

// The reader's name as the sysop knows the file: "DOOR32.SYS", "DOOR.SYS", "DORINFOx.DEF"; empty
// for none.
std::string_view ReaderName(DropKind kind);

// The most bytes of a drop file that are read: far more than any reader uses.
inline constexpr std::size_t kDropFileBytes = 16384;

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

}  // namespace corvreel
