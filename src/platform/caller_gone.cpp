/*
 * Turns the end of a caller's line into the game's kCallerGone Failure, with one text per cause
 * shared by every kind of line. ThrowCallerGone raises it where a line knows it is gone;
 * JudgeLineFailure rewrites, in place, a modem line's time-out or device error found once its
 * carrier is down.
 */
#include "platform/caller_gone.h"

namespace corvreel {
std::string_view GoneCauseText(GoneCause cause) {
  switch (cause) {
    case GoneCause::kClosed:
      return "closed by the caller";
    case GoneCause::kReset:
      return "reset by the caller";
    case GoneCause::kStoppedReading:
      return "stopped reading";
    case GoneCause::kVanished:
      return "vanished";
    case GoneCause::kHungUpByBbs:
      return "hung up by the BBS";
    case GoneCause::kCarrierLost:
      return "carrier lost";
    case GoneCause::kFailed:
      break;
  }
  // kFailed, and any value outside the enum, end here.
  return "line failed";
}

void ThrowCallerGone(const std::string& line, GoneCause cause, std::string_view own_words,
                     std::source_location where) {
  // For line "COM1" and kCarrierLost the device is "COM1 carrier lost" and the text "COM1: carrier
  // lost", with " (words)" added when own_words is not empty.
  const std::string device = line + " " + std::string(GoneCauseText(cause));
  std::string what = line + ": " + std::string(GoneCauseText(cause));
  if (!own_words.empty()) what += " (" + std::string(own_words) + ")";
  Failure gone(code::kCallerGone, device, what, where);
  gone.caller_gone = true;
  throw gone;
}

bool CarrierDown(Link& link) {
  return (link.ModemStatus() & modem::kCarrierDetect) == 0;
}

void JudgeLineFailure(Failure& failure, Link& link) {
  const bool line_failed = failure.code == code::kDeviceTimeout || failure.code == code::kDeviceIo;
  if (!line_failed || !CarrierDown(link)) return;
  // Told as every line's hang-up is told, the modem's own words kept beside the cause.
  const std::string line = link.Name();
  const std::string cause(GoneCauseText(GoneCause::kCarrierLost));
  Failure gone(code::kCallerGone, line + " " + cause,
               line + ": " + cause + " (" + failure.what() + ")", failure.where);
  gone.caller_gone = true;
  // Keeping the count of bytes the line already took lets a retry still resume after them.
  gone.bytes_taken = failure.bytes_taken;
  failure = gone;
}

}  // namespace corvreel
