/*
 * Wraps the caller's line so that every failure is judged for a hang-up before it leaves. A failed
 * write is retried from the first byte not taken, within two bounds: time-outs counted in the
 * shared SessionState, device errors counted per link. Reads are judged but never retried.
 */
#include "errors/trapped_link.h"

#include "errors/error_log.h"
#include "platform/caller_gone.h"

namespace corvreel {

bool TrappedLink::Retry(const Failure& failure) {
  if (!retrying_ || failure.caller_gone) return false;
  SessionState& s = door_.s;
  // The time-out count lives in the session state, so it is not reset by a new link.
  if (failure.code == code::kDeviceTimeout && s.DeviceTimeoutRetries < kDeviceTimeoutRetries) {
    door_.io.speaker.Beep();
    ++s.DeviceTimeoutRetries;
    return true;
  }
  // Why device errors have a bound: a lasting fault would otherwise fill the log without end.
  if (failure.code == code::kDeviceIo && device_errors_ < kDeviceErrorRetries) {
    door_.io.speaker.Beep();
    ReportFailure(door_, failure);
    ++device_errors_;
    return true;
  }
  return false;
}

void TrappedLink::Write(std::string_view bytes) {
  std::size_t taken = 0;
  for (;;) {
    try {
      line_.Write(bytes.substr(taken));
      return;
    } catch (Failure& failure) {
      // For example, 10 bytes: a first try takes 4, so the retry sends bytes 4 on; a second takes
      // 3, so the total is 7.
      taken += std::min(failure.bytes_taken, bytes.size() - taken);
      JudgeLineFailure(failure, line_);
      // The rethrown failure carries the total across tries, not just the last try's count.
      failure.bytes_taken = taken;
      if (Retry(failure)) continue;
      throw;
    }
  }
}

template <typename Step>
auto TrappedLink::Judged(const Step& step) {
  try {
    return step();
  } catch (Failure& failure) {
    JudgeLineFailure(failure, line_);
    throw;
  }
}

std::size_t TrappedLink::Waiting() {
  return Judged([this] { return line_.Waiting(); });
}

std::string TrappedLink::Read(std::size_t n) {
  return Judged([this, n] { return line_.Read(n); });
}

Link& TrappedLinks::Open(const LinkRequest& request, std::vector<std::string>& notes) {
  Link& line = opener_.Open(request, notes);
  // The game is handed the wrapper, so its writes pass through Write above.
  line_.emplace(door_, line);
  return *line_;
}

void TrappedLinks::StopRetrying() {
  if (line_) line_->StopRetrying();
}

}  // namespace corvreel
