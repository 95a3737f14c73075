// The sysop's configuration file as start-up reads and judges it, and as the check reads it:
// start-up refuses exactly what the check names.
#include <cmath>

#include "fuzz_door.h"
#include "handover/config.h"
#include "platform/failure.h"
#include "terminal/text.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  fuzz::PutFile("CORVREEL.CFG", bytes);
  fuzz::FuzzDoor visit;
  visit.state.ConfigFile = "CORVREEL.CFG";
  bool refused = true;
  try {
    ReadConfig(visit.door);
    refused = false;
    // What start-up takes is a usable configuration.
    fuzz::Require(!visit.state.DropFile.empty() && visit.state.TurnsPerDay != 0 &&
                  visit.state.MinutesAllowed != 0 && visit.state.ConfigValue4 != 0);
  } catch (const ProgramEnd&) {
  } catch (const Failure& failure) {
    fuzz::Require(failure.code == code::kInputPastEnd);
  }

  // Every number is finite (a value too large to hold reads as 0), the port address is upper
  // case, the count of lines is the text's, and the check finds a fault exactly when start-up
  // refuses.
  const ConfigValues values = ParseConfig(bytes);
  for (float number : {values.MinutesAllowed, values.TurnsPerDay, values.ConfigValue4}) {
    fuzz::Require(std::isfinite(number));
  }
  fuzz::Require(values.PortAddress == Upper(values.PortAddress));
  fuzz::Require(values.lines == TextFileLines(bytes).size());
  // What nothing reads: a line past the sixth, named by its number and text.
  fuzz::Require(values.unread_line == 0
                    ? values.unread_text.empty()
                    : values.unread_line > kConfigLines && values.unread_line <= values.lines &&
                          values.unread_text == TextFileLines(bytes)[values.unread_line - 1]);
  fuzz::Require(JudgeConfig(values).empty() == !refused);
  return 0;
}
