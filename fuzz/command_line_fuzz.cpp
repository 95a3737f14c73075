// The command line as a BBS passes it: the words (split at NUL bytes here) read into an action,
// a tail and the door-kit options' values, never anything half-read.
#include <string>
#include <vector>

#include "fuzz_door.h"
#include "handover/command_line.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(fuzz::Bytes(data, size));
  std::vector<std::string> arguments;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = bytes.find('\0', at);
    arguments.push_back(bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  const CommandLine line = ParseCommandLine(arguments);
  if (line.action == CommandLine::Action::kMistake) {
    fuzz::Require(!line.mistake.empty());
    fuzz::Require(line.mistake.find('\n') == std::string::npos ||
                  bytes.find('\n') != std::string::npos);
    return 0;
  }
  fuzz::Require(line.mistake.empty());
  fuzz::Require(!line.node || *line.node >= 0);
  fuzz::Require(!line.socket_handle || *line.socket_handle >= 0);
  // The tail is made of the words only: never longer than the input.
  fuzz::Require(line.tail.size() <= bytes.size());
  return 0;
}
