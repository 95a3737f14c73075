// Failures that travel to the error trap: a numeric code in the game's classic scheme and the
// name of the device or file that failed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <source_location>
#include <stdexcept>
#include <string>

namespace corvreel {

namespace code {
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfRange = 9;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kBadFileName = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileNameOnly = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;  // a network share gone stale or away
inline constexpr int kPermissionDenied = 70;   // in use: another node held the player file
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kNoLocking = 73;     // the file system offers no record locks
inline constexpr int kAccessDenied = 75;  // the BBS's user may not read or write there
inline constexpr int kPathNotFound = 76;
inline constexpr int kFileTooLarge = 77;  // the file-size limit (EFBIG), not a full disk
inline constexpr int kBadPort = 98;
// The caller's line ended (closed, reset, silent, hung up): the visit's end, not a fault of the
// modem or the machine. A serial modem that does not answer is still a device time-out (24).
inline constexpr int kCallerGone = 99;
}  // namespace code

class Failure : public std::runtime_error {
 public:
  Failure(int failure_code, std::string failing_device, const std::string& what,
          std::source_location raised_at = std::source_location::current())
      : std::runtime_error(what),
        code(failure_code),
        device(std::move(failing_device)),
        where(raised_at) {}
  int code;
  std::string device;
  std::source_location where;  // the place in the program that raised it, for the error log
  bool caller_gone = false;    // the caller's line is gone for good: writing again cannot help
  // A write to the caller's line that failed part-way: how many of its bytes the line took
  // first, so that writing again resumes after them and nothing reaches the caller twice.
  std::size_t bytes_taken = 0;
};

// The game's code for an errno value from a file or device operation. Every value has one:
// what no row names is a disk error (71).
int FailureCodeFromErrno(int error_number);

// Throws the Failure for errno, naming the device or file.
[[noreturn]] void ThrowErrno(int error_number, const std::string& device,
                             std::source_location where = std::source_location::current());

// Throws the Failure for errno from opening or creating `path`: a file whose directory does not
// exist is a missing path (76), not a missing file (53).
[[noreturn]] void ThrowFileErrno(int error_number, const std::filesystem::path& path,
                                 const std::string& device,
                                 std::source_location where = std::source_location::current());

}  // namespace corvreel
