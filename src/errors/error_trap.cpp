#include "errors/error_trap.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "errors/error_log.h"

namespace corvreel {
namespace {

constexpr std::string_view kLostCarrier = "** LOST CARRIER **";
constexpr std::string_view kFatalError = "** FATAL ERROR **";
constexpr std::string_view kBadFileName = "FATAL ERROR: BAD FILE NAME OR NUMBER";
// Light grey on black, the screen cleared, and the cursor where the notice goes.
constexpr std::string_view kNoticeAt = "\x1b[0;37;40m\x1b[2J\x1b[12;32H";
constexpr std::string_view kBadFileNameAt = "\x1b[0;37;40m\x1b[2J\x1b[12;22H";
constexpr std::string_view kNormalColours = "0;37;40m";
constexpr double kNoticeSeconds = 3.0;

// Codes of failures that are not the game's own: a C++ fault in the program.
constexpr int kInvalidArgument = 5;
constexpr int kStringTooLong = 14;
constexpr int kInternalError = 51;

FailureContext ContextOf(const Failure& failure) {
  return {failure.code, static_cast<int>(failure.where.line()),
          SourceFileNumber(failure.where.file_name()), failure.device};
}

void Report(Door& door, const Failure& failure) {
  WriteErrorLog(door, ContextOf(failure), ErrorDiagnostic(door));
}

// Sends what is gathered once more; a dead line no longer matters here.
void FlushQuietly(Door& door) {
  try {
    door.Flush();
  } catch (const Failure&) {
  }
}

void CloseLine(Door& door) {
  if (door.io.link != nullptr) door.io.link->Close();
}

// The retry rules for a failing write to the caller's line; true to write again.
bool RetryLink(Door& door, const Failure& failure, int& device_errors) {
  if (failure.caller_gone) return false;
  SessionState& s = door.s;
  if (failure.code == code::kDeviceTimeout && s.DeviceTimeoutRetries < kDeviceTimeoutRetries) {
    door.io.speaker.Beep();
    ++s.DeviceTimeoutRetries;
    return true;
  }
  // Why device errors have a bound: a lasting fault would otherwise fill the log without end.
  if (failure.code == code::kDeviceIo && device_errors < kDeviceErrorRetries) {
    door.io.speaker.Beep();
    Report(door, failure);
    ++device_errors;
    return true;
  }
  return false;
}

Failure AsFailure(int failure_code, const char* what) {
  return Failure(failure_code, "", what);
}

// The end for a failure that is not retried, with the report of a save dropped after it.
int EndWithReports(Door& door, const Failure& failure, const Failure* dropped_save) {
  door.retry_link = nullptr;  // nothing is written again once the trap has taken over
  try {
    door.io.speaker.Beep();
    if (failure.code == code::kBadFileName) {
      Report(door, failure);
      door.ToConsole(std::string(kBadFileNameAt) + std::string(kBadFileName) + "\r\n");
      // This one leaves as the sysop's immediate exit does, without a pause.
      door.SendText(door.s.CSI + std::string(kNormalColours));
      FlushQuietly(door);
      CloseLine(door);
      return kFatalStatus;
    }
    const bool remote = door.io.link != nullptr && door.s.CommPort != "LOCAL";
    const bool carrier = remote && (door.io.link->ModemStatus() & 0x80) != 0;
    const std::string_view notice = remote && !carrier ? kLostCarrier : kFatalError;
    door.ToConsole(std::string(kNoticeAt) + std::string(notice) + "\r\n\r\n\r\n");
    Report(door, failure);
    if (dropped_save != nullptr) Report(door, *dropped_save);
    FlushQuietly(door);
    // The sysop's reading time, where a sysop may be watching: a screen nobody watches (none, or
    // a log) does not hold the node for it.
    try {
      if (door.io.console.Watched()) door.PauseFor(kNoticeSeconds);
    } catch (const Failure&) {
      // A hang-up cuts the sysop's reading time short: the BBS wants its node back.
    }
  } catch (const ProgramEnd&) {
    // The sysop's F2 during the notice only ends it sooner.
  } catch (...) {
    // A failure inside the trap is not trapped again; the program ends all the same.
  }
  CloseLine(door);
  return kFatalStatus;
}

}  // namespace

void InstallErrorTrap(Door& door) {
  door.retry_link = [&door, device_errors = 0](const Failure& failure) mutable {
    return RetryLink(door, failure, device_errors);
  };
}

int EndOnFailure(Door& door, const Failure& failure) {
  return EndWithReports(door, failure, nullptr);
}

int EndOnHangUp(Door& door, const Failure& hang_up) {
  std::optional<Failure> dropped;
  if (const auto keep = std::exchange(door.keep_on_hang_up, nullptr)) {
    try {
      keep();
    } catch (const Failure& failure) {
      dropped = failure;
    } catch (const std::exception& fault) {
      dropped = AsFailure(kInternalError, fault.what());
    } catch (const ProgramEnd&) {
      // Nothing in a save ends the program; should it, the hang-up's end goes on all the same.
    }
    if (dropped) dropped->device += " (hang-up save dropped)";
  }
  return EndWithReports(door, hang_up, dropped ? &*dropped : nullptr);
}

int RunWithErrorTrap(Door& door, const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const Failure& failure) {
    if (failure.caller_gone) return EndOnHangUp(door, failure);
    return EndOnFailure(door, failure);
  } catch (const std::bad_alloc&) {
    return EndOnFailure(door, AsFailure(code::kOutOfMemory, "out of memory"));
  } catch (const std::out_of_range& fault) {
    return EndOnFailure(door, AsFailure(code::kOutOfRange, fault.what()));
  } catch (const std::invalid_argument& fault) {
    return EndOnFailure(door, AsFailure(kInvalidArgument, fault.what()));
  } catch (const std::length_error& fault) {
    return EndOnFailure(door, AsFailure(kStringTooLong, fault.what()));
  } catch (const std::exception& fault) {
    return EndOnFailure(door, AsFailure(kInternalError, fault.what()));
  }
}

}  // namespace corvreel
