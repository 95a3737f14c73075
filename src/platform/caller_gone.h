// The end of a caller's line, however the line is carried: why it ended, in one text per cause
// that reads the same on a socket, standard I/O, a pseudo-terminal or a serial line, and the
// Failure that tells the error trap (and the save of what was played) that the caller is gone.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/platform.h"

namespace corvreel {

enum class GoneCause {
  kClosed,          // the caller's side closed the line (end of data, half-close, hang-up)
  kReset,           // the caller's side reset the connection
  kStoppedReading,  // the caller took no output for the stall wait, or not by the visit's end
  kVanished,        // a TCP caller's side fell silent (resent data or probes unanswered)
  kHungUpByBbs,     // the BBS said the caller hung up (SIGHUP, SIGTERM)
  kCarrierLost,     // a modem's carrier dropped: the caller hung up the telephone
  kFailed,          // the line failed in another way; the system's words say how
};

// The cause as reports and the sysop's screen give it: "closed by the caller", ...
std::string_view GoneCauseText(GoneCause cause);

// Throws the Failure of a caller gone from the line called `line` ("SOCKET", "STDIO", "COM1"):
// code::kCallerGone, its device "<line> <cause>", and its text with the system's own words
// (an errno's text, say) when there are any.
[[noreturn]] void ThrowCallerGone(const std::string& line, GoneCause cause,
                                  std::string_view own_words = {},
                                  std::source_location where = std::source_location::current());

// True when the line's modem status shows its carrier down: the caller has hung up.
bool CarrierDown(Link& link);

// Marks a failure of the caller's line as the caller gone when it is one though the line could
// not say so: a modem's time-out or device error once its carrier is down is the caller hanging
// up. Every failure of the line, writing or reading, is judged here before anything decides to
// try again (errors/trapped_link.h), so that the game and the error trap see every kind of
// line's hang-up alike (`caller_gone`) and no hang-up is ever retried.
void JudgeLineFailure(Failure& failure, Link& link);

}  // namespace corvreel
