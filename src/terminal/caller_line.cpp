/*
 * Reads the caller's line into CallerInput and marks a failed read as the caller gone when carrier
 * is lost.
 */
#include "terminal/caller_line.h"

#include <string>

namespace corvreel {
namespace {

// The carrier-detect bit of the modem status byte.
constexpr int kCarrierDetect = 0x80;

}  // namespace

void JudgeLineFailure(Failure& failure, Link& link) {
  const bool line_failed =
      failure.code == code::kDeviceTimeout || failure.code == code::kDeviceIo;
  // A failure is marked as a lost caller only for a timeout or I/O error with the carrier-detect
  // bit clear. The failure is then thrown again.
  if (line_failed && (link.ModemStatus() & kCarrierDetect) == 0) failure.caller_gone = true;
}

bool CallerLine::Receive() {
  if (!may_have_bytes_) return false;
  std::string bytes;
  try {
    bytes = io_.link->Read(kCallerReadBytes);
  } catch (Failure& failure) {
    JudgeLineFailure(failure, *io_.link);
    throw;
  }
  // A full read may leave more bytes waiting, while a short one means the line is drained. Later
  // calls then return false without reading until DropTypeAhead sets the flag again.
  may_have_bytes_ = bytes.size() == kCallerReadBytes;
  if (bytes.empty()) return false;
  caller_.Receive(bytes, io_.clock.Monotonic());
  return true;
}

void CallerLine::DropTypeAhead() {
  may_have_bytes_ = true;
  for (int read = 0; read < kTypeAheadReads && Receive(); ++read) {
  }
  caller_.DropTypeAhead();
}

}  // namespace corvreel
