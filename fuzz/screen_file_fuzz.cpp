// A screen file the sysop installed, copied to both screens line by line.
#include "fuzz_door.h"
#include "terminal/screen_file.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  fuzz::PutFile("NEWS.IMG", bytes);
  fuzz::FuzzDoor visit;
  ShowScreenFile(visit.door, "NEWS.IMG", size % 2 == 0 ? "Y" : "N");
  visit.door.Flush();
  // Every line break is the game's own: no CR or LF of the file reaches a screen unpaired.
  const std::string& console = visit.machine.console.shown;
  for (std::size_t at = 0; at < console.size(); ++at) {
    if (console[at] == '\r') fuzz::Require(at + 1 < console.size() && console[at + 1] == '\n');
    if (console[at] == '\n') fuzz::Require(at > 0 && console[at - 1] == '\r');
  }
  fuzz::Require(console.size() <= 64 + 3 * size);
  return 0;
}
