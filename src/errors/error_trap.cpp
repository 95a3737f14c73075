#include "errors/error_trap.h"

#include <cxxabi.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

#include "errors/error_log.h"
#include "platform/caller_gone.h"
#include "platform/standard_error.h"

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

// Sends what is gathered once more; a dead line no longer matters here.
void FlushQuietly(Door& door) {
  try {
    door.Flush();
  } catch (const Failure&) {
  }
}

// A remote caller's line whose carrier is down: the caller has hung up.
bool CarrierLost(Door& door) {
  return door.io.link != nullptr && door.s.CommPort != "LOCAL" && CarrierDown(*door.io.link);
}

// A C++ exception as a failure of `failure_code`: its kind and its words, and no place, for
// none is known (a default place has line 0).
Failure AsFailure(int failure_code, const std::exception& fault) {
  int status = 0;
  char* named = abi::__cxa_demangle(typeid(fault).name(), nullptr, nullptr, &status);
  const std::string kind = status == 0 && named != nullptr ? named : typeid(fault).name();
  std::free(named);
  return Failure(failure_code, "", kind + ": " + fault.what(), std::source_location());
}

// The one report of a hang-up whose save could not be made: the save's failure, which is what
// the sysop must mend, with the hang-up's cause beside it.
Failure DroppedSave(const Failure& dropped, const Failure& hang_up) {
  Failure report(dropped.code, dropped.device + " (hang-up save dropped)",
                 std::string(dropped.what()) + "; after " + hang_up.what(), dropped.where);
  return report;
}

}  // namespace

int EndOnFailure(Door& door, const Failure& failure, const Failure* dropped_save) {
  try {
    door.io.speaker.Beep();
    if (failure.code == code::kBadFileName) {
      ReportFailure(door, failure);
      door.ToConsole(std::string(kBadFileNameAt) + std::string(kBadFileName) + "\r\n");
      // This one leaves as the sysop's immediate exit does, without a pause.
      door.SendText(door.s.CSI + std::string(kNormalColours));
      FlushQuietly(door);
      return kFatalStatus;
    }
    const std::string_view notice = CarrierLost(door) ? kLostCarrier : kFatalError;
    door.ToConsole(std::string(kNoticeAt) + std::string(notice) + "\r\n\r\n\r\n");
    ReportFailure(door, dropped_save != nullptr ? DroppedSave(*dropped_save, failure) : failure);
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
  } catch (const std::exception& fault) {
    // A failure inside the trap is not trapped again; the program ends all the same, and the
    // sysop is told where nothing else may be showing.
    TellStandardError("corvreel: the error trap failed while ending the program after error " +
                      std::to_string(failure.code) + ": " + fault.what() + "\n");
  } catch (...) {
    TellStandardError("corvreel: the error trap failed while ending the program after error " +
                      std::to_string(failure.code) + "\n");
  }
  return kFatalStatus;
}

int EndQuietly(Door& door) {
  FlushQuietly(door);
  return 0;
}

Trapped RunTrapped(const std::function<void()>& steps) {
  auto failed = [](Failure failure) {
    return Trapped{Trapped::Way::kFailed, kFatalStatus, Ending::kInOrder, std::move(failure)};
  };
  try {
    steps();
    return {};
  } catch (const ProgramEnd& end) {
    return {Trapped::Way::kEnded, end.status, end.ending, std::nullopt};
  } catch (const VisitTimedOut&) {
    return {Trapped::Way::kTimedOut, 0, Ending::kInOrder, std::nullopt};
  } catch (const Failure& failure) {
    return failed(failure);
  } catch (const std::bad_alloc& fault) {
    return failed(AsFailure(code::kOutOfMemory, fault));
  } catch (const std::out_of_range& fault) {
    return failed(AsFailure(code::kOutOfRange, fault));
  } catch (const std::invalid_argument& fault) {
    return failed(AsFailure(kInvalidArgument, fault));
  } catch (const std::length_error& fault) {
    return failed(AsFailure(kStringTooLong, fault));
  } catch (const std::exception& fault) {
    return failed(AsFailure(kInternalError, fault));
  }
}

}  // namespace corvreel
