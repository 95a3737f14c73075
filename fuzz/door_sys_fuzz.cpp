// DOOR.SYS as the BBS leaves it, read by start-up and by the check alike, then the speed factor
// that follows from it.
#include "drop_file_fuzz.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PutFile("DOOR.SYS", fuzz::Bytes(data, size));
  fuzz::FuzzDoor visit;
  if (fuzz::ReadBothWays(visit, "DOOR.SYS")) ComputeSpeedFactor(visit.state);
  return 0;
}
