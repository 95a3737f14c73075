#include "handover/drop_file.h"

#include <string>
#include <vector>

#include "handover/config.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

// A drop file comes from outside: no more of it is read than its readers can use
// (kDropFileBytes), no line is kept longer than kLongestLine, and every value is cut to the
// width of what it fills.
constexpr std::size_t kLongestLine = 255;
constexpr std::size_t kNameWidth = 40;   // the caller's name: FIRST.IMG, the player file
constexpr std::size_t kValueWidth = 10;  // a speed, the graphics mode

constexpr std::size_t kDoorSysLines = 20;
constexpr std::size_t kDorinfoLines = 12;
constexpr std::size_t kDoor32Lines = 11;

std::string Cut(std::string value, std::size_t width) {
  if (value.size() > width) value.resize(width);
  return value;
}

// The values the drop file gave, each no wider than what it fills. The port keeps its line's
// bound: a name longer than a port's is refused as no port when the line is opened.
void CutToFields(DropFileCaller& caller) {
  caller.UserName = Cut(caller.UserName, kNameWidth);
  for (std::string* value : {&caller.ConnectSpeed, &caller.PortSpeed, &caller.Graphics}) {
    *value = Cut(*value, kValueWidth);
  }
}

std::string LocalWhenComZero(std::string port) {
  return port == "COM0:" ? "LOCAL" : port;
}

// DOOR.SYS line 1, upper-cased. Why the port name runs to its colon: a name cut to four
// characters would turn COM10 into COM1 and put this caller's screens on another node's line.
std::string DoorSysPort(std::string line) {
  if (line.starts_with("COM")) line = line.substr(0, line.find_first_of(": \t")) + ":";
  return LocalWhenComZero(line);
}

// DORINFOx.DEF line 4.
std::string DorinfoPort(std::string_view line) {
  std::string port = Upper(line);
  if (!port.ends_with(':')) port += ':';
  return LocalWhenComZero(port);
}

// A whole number of a DOOR32.SYS line; what is not one reads as -1.
long Door32Number(std::string_view line) {
  const double value = ReadNumber(line);
  return value >= -1e9 && value <= 1e9 ? static_cast<long>(value) : -1;
}

// DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet; what is not one of them is taken as local,
// which puts the caller on standard input and output.
int Door32Type(std::string_view line) {
  const long type = Door32Number(line);
  return type == 1 || type == 2 ? static_cast<int>(type) : 0;
}

// Whether the BBS that DOOR32.SYS line 4 names writes seconds on line 9: WWIV does.
bool WritesSeconds(std::string_view bbs_id) {
  const std::size_t start = bbs_id.find_first_not_of(" \t");
  return start != std::string_view::npos && Upper(bbs_id.substr(start)).starts_with("WWIV");
}

// The reader for each kind: the lines it reads, and what they give.
std::size_t LinesRead(DropKind kind) {
  switch (kind) {
    case DropKind::kDoorSys:
      return kDoorSysLines;
    case DropKind::kDorinfo:
      return kDorinfoLines;
    case DropKind::kDoor32:
      return kDoor32Lines;
    case DropKind::kNone:
      break;
  }
  return 0;
}

DropFileCaller FromDoorSys(std::vector<std::string> lines) {
  for (std::string& line : lines) line = Upper(line);
  DropFileCaller caller;
  caller.CommPort = DoorSysPort(lines[0]);
  caller.ConnectSpeed = lines[1];
  caller.PortSpeed = lines[4];
  caller.UserName = lines[9];
  caller.DropMinutes = static_cast<float>(ReadNumber(lines[18]));
  caller.Graphics = lines[19];
  return caller;
}

DropFileCaller FromDorinfo(const std::vector<std::string>& lines) {
  DropFileCaller caller;
  caller.CommPort = DorinfoPort(lines[3]);
  // The speed line reads like "2400 BAUD,N,8,1"; some packages write the speed alone.
  const std::string& speed_line = lines[4];
  caller.ConnectSpeed = speed_line.substr(0, speed_line.find_first_of(" ,"));
  caller.PortSpeed = caller.ConnectSpeed;
  caller.UserName = Upper(Upper(lines[6]) + " " + lines[7]);
  caller.Graphics = lines[9] == "0" ? "NG" : "GR";
  caller.DropMinutes = static_cast<float>(ReadNumber(lines[11]));
  return caller;
}

DropFileCaller FromDoor32(const std::vector<std::string>& lines) {
  DropFileCaller caller;
  caller.Door32Type = Door32Type(lines[0]);
  caller.Door32Handle = Door32Number(lines[1]);
  // Named for what the line is; the channels name it again once it is open.
  caller.CommPort = caller.Door32Type == 2 ? "SOCKET" : caller.Door32Type == 1 ? "SERIAL" : "STDIO";
  const std::string& speed_line = lines[2];
  caller.ConnectSpeed = speed_line.substr(0, speed_line.find_first_of(" ,"));
  caller.PortSpeed = caller.ConnectSpeed;
  caller.UserName = Upper(lines[5]);
  // Line 9 is the minutes left, but WWIV (line 4 "WWIV 5.9.0") writes the seconds there.
  const double left = ReadNumber(lines[8]);
  caller.DropMinutes = static_cast<float>(WritesSeconds(lines[3]) ? left / 60 : left);
  // 0 is plain text; ANSI, Avatar, RIP and the richest graphics all come down to ANSI here.
  caller.Graphics = Door32Number(lines[9]) == 0 ? "NG" : "GR";
  return caller;
}

// The lines of a drop file's text, none kept longer than kLongestLine.
std::vector<std::string> BoundedLines(std::string_view bytes) {
  std::vector<std::string> lines = TextFileLines(bytes);
  for (std::string& line : lines) {
    if (line.size() > kLongestLine) line.resize(kLongestLine);
  }
  return lines;
}

}  // namespace

DropKind KindOfDropFile(std::string_view name) {
  const std::string upper = Upper(name);
  if (upper.ends_with("32.SYS")) return DropKind::kDoor32;
  if (upper.ends_with("SYS")) return DropKind::kDoorSys;
  if (upper.ends_with("DEF")) return DropKind::kDorinfo;
  return DropKind::kNone;
}

std::string_view ReaderName(DropKind kind) {
  switch (kind) {
    case DropKind::kDoorSys:
      return "DOOR.SYS";
    case DropKind::kDorinfo:
      return "DORINFOx.DEF";
    case DropKind::kDoor32:
      return "DOOR32.SYS";
    case DropKind::kNone:
      break;
  }
  return {};
}

DropFileRead ParseDropFile(DropKind kind, std::string_view bytes, const std::string& name) {
  DropFileRead read;
  if (kind == DropKind::kNone) return read;
  std::vector<std::string> lines = BoundedLines(bytes);
  const std::size_t count = LinesRead(kind);
  if (lines.size() < count) {
    // Made here, not in place by the optional: the failure's place is where it is made.
    read.fault = Failure(code::kInputPastEnd, name,
                         name + " has fewer than " + std::to_string(count) + " lines");
    return read;
  }
  lines.resize(count);
  read.caller = kind == DropKind::kDoorSys   ? FromDoorSys(std::move(lines))
                : kind == DropKind::kDorinfo ? FromDorinfo(lines)
                                             : FromDoor32(lines);
  CutToFields(read.caller);
  return read;
}

}  // namespace corvreel
