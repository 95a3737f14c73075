// DORINFOx.DEF as the BBS leaves it, then the speed factor that follows from it.
#include "fuzz_door.h"
#include "platform/failure.h"
#include "handover/drop_file.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PutFile("DORINFO1.DEF", fuzz::Bytes(data, size));
  fuzz::FuzzDoor visit;
  visit.state.DropFile = "DORINFO1.DEF";
  try {
    IdentifyCaller(visit.door, "");
    ComputeSpeedFactor(visit.state);
    fuzz::Require(!(visit.state.MinutesAllowed > 60));
    fuzz::Require(visit.state.Graphics == "GR" || visit.state.Graphics == "NG");
    fuzz::Require(visit.state.CommPort.ends_with(':') || visit.state.CommPort == "LOCAL");
  } catch (const Failure& failure) {
    fuzz::Require(failure.code == code::kInputPastEnd);
  }
  return 0;
}
