// Failures that travel to the error trap: a numeric code in the game's classic scheme and the
// name of the device or file that failed.
#pragma once

#include <stdexcept>
#include <string>

namespace corvreel {

namespace code {
inline constexpr int kOutOfRange = 9;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kBadFileName = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileNameOnly = 64;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kPathNotFound = 76;
inline constexpr int kBadPort = 98;
}  // namespace code

class Failure : public std::runtime_error {
 public:
  Failure(int failure_code, std::string failing_device, const std::string& what)
      : std::runtime_error(what), code(failure_code), device(std::move(failing_device)) {}
  int code;
  std::string device;
};

// The game's code for an errno value from a file or device operation.
int FailureCodeFromErrno(int error_number);

// Throws the Failure for errno, naming the device or file.
[[noreturn]] void ThrowErrno(int error_number, const std::string& device);

}  // namespace corvreel
