// The caller's line as the door reads it: one bounded read at a time, and only when the line may
// have bytes (the wait's poll tells of new ones), so that a key costs one poll and one read. What
// is read goes to the caller's input; a failure of the line reaches the game as the line judged
// it (errors/trapped_link.h).
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "terminal/caller_input.h"

namespace corvreel {

// How much of the caller's input one read takes, and how many reads a prompt's dropping of
// type-ahead takes at most. What the door holds of it is bounded by CallerInput.
inline constexpr std::size_t kCallerReadBytes = 4096;
inline constexpr int kTypeAheadReads = 16;

class LineReader {
 public:
  LineReader(Platform& io, CallerInput& caller) : io_(io), caller_(caller) {}

  // Reads what the caller sent, one bounded read; false when nothing came.
  bool Receive();
  // A wait woke: the line may have bytes again.
  void Woke() { may_have_bytes_ = true; }
  // All that waits on the line, up to a bound, dropped as type-ahead: a caller who sends without
  // end still gets the prompt, and what comes after the bound is typed at the prompt, as it
  // would be a moment later.
  void DropTypeAhead();

 private:
  Platform& io_;
  CallerInput& caller_;
  bool may_have_bytes_ = true;  // no read has found the line empty since the last wake
};

}  // namespace corvreel
