/*
 * Reads the link only while may_have_bytes_ is set; a read shorter than kCallerReadBytes clears it
 * until Woke or DropTypeAhead sets it again.
 */
#include "terminal/line_reader.h"

#include <string>

namespace corvreel {

bool LineReader::Receive() {
  if (!may_have_bytes_) return false;
  const std::string bytes = io_.link->Read(kCallerReadBytes);
  may_have_bytes_ = bytes.size() == kCallerReadBytes;
  if (bytes.empty()) return false;
  caller_.Receive(bytes, io_.clock.Monotonic());
  return true;
}

void LineReader::DropTypeAhead() {
  may_have_bytes_ = true;
  // Stops at the first short or empty read.
  for (int read = 0; read < kTypeAheadReads && Receive(); ++read) {
  }
  caller_.DropTypeAhead();
}

}  // namespace corvreel
