// An entry field fed whatever the caller's line delivers, in reads cut where a byte says so:
// the entry holds at most its length in the characters a field takes, and ends (with Enter,
// its length, or the idle time-out).
#include "fuzz_door.h"
#include "terminal/door.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzz::FuzzDoor visit;
  visit.machine.link.telnet = (data[0] & 1) != 0;
  visit.door.AttachLink(&visit.machine.link);
  const int length = 1 + data[0] % 20;
  const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
  std::size_t start = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\r') {
      visit.machine.input.Remote(std::string(bytes.substr(start, at + 1 - start)), 0.05);
      start = at + 1;
    }
  }
  visit.machine.input.Remote(std::string(bytes.substr(start)), 0.05);
  try {
    const std::string entry = visit.door.InputField(length, 15, 12);
    fuzz::Require(entry.size() <= static_cast<std::size_t>(length));
    for (char c : entry) fuzz::Require(c == ' ' || (c > '/' && c < '['));
  } catch (const VisitTimedOut&) {
    // The caller fell silent: the watchdog ended the visit.
  }
  return 0;
}
