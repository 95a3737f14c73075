// DORINFOx.DEF as the BBS leaves it, read by start-up and by the check alike, then the speed
// factor that follows from it.
#include "drop_file_fuzz.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PutFile("DORINFO1.DEF", fuzz::Bytes(data, size));
  fuzz::FuzzDoor visit;
  if (fuzz::ReadBothWays(visit, "DORINFO1.DEF")) {
    ComputeSpeedFactor(visit.state);
    fuzz::Require(visit.state.Graphics == "GR" || visit.state.Graphics == "NG");
    fuzz::Require(visit.state.CommPort.ends_with(':') || visit.state.CommPort == "LOCAL");
  }
  return 0;
}
