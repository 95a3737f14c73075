// The sysop's configuration file as the door reads it at start-up, then checks it.
#include "fuzz_door.h"
#include "platform/failure.h"
#include "terminal/config.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PutFile("CORVREEL.CFG", fuzz::Bytes(data, size));
  fuzz::FuzzDoor visit;
  visit.state.ConfigFile = "CORVREEL.CFG";
  try {
    ReadConfig(visit.door);
    CheckConfig(visit.door);
    // What passes the check is a usable configuration.
    fuzz::Require(!visit.state.DropFile.empty() && visit.state.TurnsPerDay != 0 &&
                  visit.state.MinutesAllowed != 0 && visit.state.ConfigValue4 != 0);
  } catch (const ProgramEnd&) {
  } catch (const Failure& failure) {
    fuzz::Require(failure.code == code::kInputPastEnd);
  }
  return 0;
}
