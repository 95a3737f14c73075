// The error log Dorerror.dat: reports appended for the sysop, and the message that each failure
// code carries. A report is the five lines of the game's classic form, then a sixth with the
// failure's own words and the place in the source that raised it.
#pragma once

#include <string>
#include <string_view>

#include "platform/failure.h"
#include "terminal/door.h"

namespace corvreel {

// Where a failure happened and what failed, as the report's third line gives it.
// The most bytes of a failure's words a report keeps.
inline constexpr std::size_t kWordsWidth = 200;

struct FailureContext {
  int code = 0;
  int location = 0;       // the source line that raised the failure
  int code_address = 0;   // the number of the source file that raised it (SourceFileNumber)
  std::string device;     // the device or file that failed, empty when none did
  std::string words;      // the failure's own text: what failed, the system's reason, the file
  std::string raised_at;  // "handover/config.cpp:142", where it was raised; empty when not known
};

// The log message for a failure code.
std::string_view ErrorMessage(int code);

// A number for a source file, the same on every build: the 16-bit FNV-1a hash of its path from
// the source folder on ("handover/drop_file.cpp"). With the source line it locates a failure.
int SourceFileNumber(std::string_view file_name);

// A source file's path from the source folder on: "handover/drop_file.cpp".
std::string_view SourcePath(std::string_view file_name);

// The UART's base address, its modem status byte and the port: " 1016 + 6 =  176 COM2:".
std::string ErrorDiagnostic(Door& door);

// Appends one report to Dorerror.dat in the game directory (created when missing): five lines as
// the game has always written them, then "WHAT: ", the failure's words and "  AT: " the place
// that raised it ("not known" without one). Why a sixth line: the five lines have no room for
// words of any length (line 3 holds numbers and the device, line 5 the code's fixed message),
// and a reader of the file finds each report by its first line, the rule, which a sixth line
// leaves as it was. The words are made one line of at most kWordsWidth bytes. An empty
// CurrentFile is reported, and from then on kept, as "???". When the log cannot be written the
// report is not lost: it goes, with the reason, to the sysop's screen and to standard error
// (where that leads elsewhere than the caller's line or the sysop's screen), and this returns
// false.
bool WriteErrorLog(Door& door, const FailureContext& failure, std::string_view diagnostic);

// Appends the report of `failure`, with the place that raised it and the line's diagnostic.
bool ReportFailure(Door& door, const Failure& failure);

}  // namespace corvreel
