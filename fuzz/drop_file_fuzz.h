// What the drop-file targets share: the drop file read by start-up into a door and by the
// check's reading alike, which must agree on the caller and on whether the file is refused.
#pragma once

#include "fuzz_door.h"
#include "handover/caller.h"
#include "platform/failure.h"

namespace corvreel::fuzz {

// Start-up's reading of the drop file `name`, already put in the game directory, into a fresh
// visit; then the check's reading of the same file. True when start-up took the caller.
inline bool ReadBothWays(FuzzDoor& visit, const std::string& name) {
  visit.state.DropFile = name;
  bool taken = true;
  try {
    IdentifyCaller(visit.door, "");
  } catch (const Failure& failure) {
    Require(failure.code == code::kInputPastEnd);
    taken = false;
  }
  const DropFileRead read = ReadCaller(GameDir(), name);
  Require(read.fault.has_value() == !taken);
  if (taken) {
    Require(read.caller.UserName == visit.state.UserName);
    Require(read.caller.CommPort == visit.state.CommPort);
    Require(read.caller.Graphics == visit.state.Graphics);
    Require(read.caller.UserName.size() <= 40 && read.caller.ConnectSpeed.size() <= 10 &&
            read.caller.PortSpeed.size() <= 10 && read.caller.Graphics.size() <= 10);
    Require(!(visit.state.MinutesAllowed > 60));
  }
  return taken;
}

}  // namespace corvreel::fuzz
