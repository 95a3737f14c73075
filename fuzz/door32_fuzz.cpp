// DOOR32.SYS as the BBS leaves it: the caller's fields read by start-up and by the check alike,
// the line it hands over, and the same place read ahead of start-up.
#include "drop_file_fuzz.h"
#include "handover/channels.h"
#include "platform/fake/fake_link_opener.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PutFile("DOOR32.SYS", fuzz::Bytes(data, size));
  fuzz::FuzzDoor visit;
  visit.state.CommPort.clear();
  fake::FakeLinkOpener opener(visit.machine.link);
  if (fuzz::ReadBothWays(visit, "DOOR32.SYS")) {
    fuzz::Require(visit.state.Graphics == "GR" || visit.state.Graphics == "NG");
    fuzz::Require(visit.state.Door32Type >= 0 && visit.state.Door32Type <= 2);
    OpenChannels(visit.door, opener);
    fuzz::Require(opener.requests.size() == 1);
    fuzz::Require(visit.state.CommPort == visit.machine.link.name);
  }
  CommandLine command;
  command.drop_file = "DOOR32.SYS";
  const CallerPlace place = PeekCallerPlace(fuzz::GameDir(), command);
  fuzz::Require(place.kind == CallerPlace::Kind::kHandedOver ||
                place.kind == CallerPlace::Kind::kUnknown);
  return 0;
}
