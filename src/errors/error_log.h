// The error log Dorerror.dat: five-line reports appended for the sysop, and the message that
// each failure code carries.
#pragma once

#include <string>
#include <string_view>

#include "terminal/door.h"

namespace corvreel {

// Where a failure happened and what failed, as the report's third line gives it.
struct FailureContext {
  int code = 0;
  int location = 0;      // the source line that raised the failure
  int code_address = 0;  // the number of the source file that raised it (SourceFileNumber)
  std::string device;    // the device or file that failed, empty when none did
};

// The log message for a failure code.
std::string_view ErrorMessage(int code);

// A number for a source file, the same on every build: the 16-bit FNV-1a hash of its path from
// the source folder on ("handover/drop_file.cpp"). With the source line it locates a failure.
int SourceFileNumber(std::string_view file_name);

// The UART's base address, its modem status byte and the port: " 1016 + 6 =  176 COM2:".
std::string ErrorDiagnostic(Door& door);

// Appends one report to Dorerror.dat in the game directory (created when missing). An empty
// CurrentFile is reported, and from then on kept, as "???". When the log cannot be written the
// report is not lost: it goes, with the reason, to the sysop's screen and to standard error
// (where that leads elsewhere than the caller's line or the sysop's screen), and this returns
// false.
bool WriteErrorLog(Door& door, const FailureContext& failure, std::string_view diagnostic);

}  // namespace corvreel
