#include "handover/drop_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "handover/config.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kLocalGreeting = "Norvalith Corvanta Reels is running in Local Mode.";
constexpr std::string_view kNamePrompt = "Your First and Last Name is ";

// A drop file comes from outside: no more of it is read than its readers can use, no line is
// kept longer than kLongestLine, and every value is cut to the width of what it fills.
constexpr std::size_t kDropFileBytes = 16384;
constexpr std::size_t kLongestLine = 255;
constexpr std::size_t kNameWidth = 40;   // the caller's name: FIRST.IMG, the player file
constexpr std::size_t kValueWidth = 10;  // a speed, the graphics mode

constexpr std::size_t kDoorSysLines = 20;
constexpr std::size_t kDorinfoLines = 12;
constexpr std::size_t kDoor32Lines = 11;

enum class DropKind { kNone, kDoorSys, kDorinfo, kDoor32 };

// The reader a drop file's name chooses.
DropKind KindOfDropFile(std::string_view name) {
  const std::string upper = Upper(name);
  if (upper.ends_with("32.SYS")) return DropKind::kDoor32;
  if (upper.ends_with("SYS")) return DropKind::kDoorSys;
  if (upper.ends_with("DEF")) return DropKind::kDorinfo;
  return DropKind::kNone;
}

// The lines of the drop file, or nothing when it cannot be found or read.
std::vector<std::string> DropFileLines(const std::filesystem::path& dir, const std::string& name,
                                       std::string& current_file) {
  const auto path = FindFile(dir, name);
  if (!path) ThrowFileErrno(ENOENT, dir / name, name);
  std::vector<std::string> lines = TextFileLines(ReadFileHead(*path, current_file, kDropFileBytes));
  for (std::string& line : lines) {
    if (line.size() > kLongestLine) line.resize(kLongestLine);
  }
  return lines;
}

std::string Cut(std::string value, std::size_t width) {
  if (value.size() > width) value.resize(width);
  return value;
}

// The values the drop file gave, each no wider than what it fills. The port keeps its line's
// bound: a name longer than a port's is refused as no port when the line is opened.
void CutToFields(SessionState& s) {
  s.UserName = Cut(s.UserName, kNameWidth);
  for (std::string* value : {&s.ConnectSpeed, &s.PortSpeed, &s.Graphics}) {
    *value = Cut(*value, kValueWidth);
  }
}

// The first `count` lines of the drop file; a shorter file is a read past its end.
std::vector<std::string> ReadDropLines(Door& door, std::size_t count) {
  SessionState& s = door.s;
  s.CurrentFile = s.DropFile;
  std::vector<std::string> lines = DropFileLines(door.dir, s.DropFile, s.CurrentFile);
  if (lines.size() < count) {
    throw Failure(code::kInputPastEnd, s.DropFile,
                  s.DropFile + " has fewer than " + std::to_string(count) + " lines");
  }
  lines.resize(count);
  return lines;
}

void LowerMinutesToDropFile(SessionState& s) {
  if (s.MinutesAllowed > s.DropMinutes) s.MinutesAllowed = s.DropMinutes;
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

// The caller on the socket the command line names, in place of DOOR32.SYS lines 1 and 2 (or
// the port another drop file names).
void HandOverSocket(SessionState& s, long handle) {
  s.Door32Type = 2;
  s.Door32Handle = handle;
  s.CommPort = "SOCKET";
}

}  // namespace

void IdentifyCaller(Door& door, std::string_view command_line, std::optional<long> socket_handle) {
  if (IsLocalCommand(command_line)) {
    LocalModeCaller(door);
    return;
  }
  switch (KindOfDropFile(door.s.DropFile)) {
    case DropKind::kDoor32:
      ReadDoor32Sys(door);
      break;
    case DropKind::kDoorSys:
      ReadDoorSys(door);
      break;
    case DropKind::kDorinfo:
      ReadDorinfo(door);
      break;
    case DropKind::kNone:
      break;
  }
  if (socket_handle) HandOverSocket(door.s, *socket_handle);
}

void LocalModeCaller(Door& door) {
  SessionState& s = door.s;
  door.LocalLine(kLocalGreeting);
  door.LocalLine("");
  door.ToConsole(kNamePrompt);
  door.FlushOutput();  // keys typed at the prompt belong to the name
  s.UserName = Upper(door.io.keyboard.ReadLine());
  door.Flush();  // an F2 that ended the name is taken now, before anything else is shown
  s.CommPort = "LOCAL";
  s.ConnectSpeed = "0";
  s.PortSpeed = "0";
  s.Graphics = "GR";
  s.DropFile.clear();
}

void ReadDoorSys(Door& door) {
  SessionState& s = door.s;
  std::vector<std::string> lines = ReadDropLines(door, kDoorSysLines);
  for (std::string& line : lines) line = Upper(line);

  s.CommPort = DoorSysPort(lines[0]);
  s.ConnectSpeed = lines[1];
  s.PortSpeed = lines[4];
  s.UserName = lines[9];
  s.DropMinutes = static_cast<float>(ReadNumber(lines[18]));
  s.Graphics = lines[19];
  CutToFields(s);
  LowerMinutesToDropFile(s);
}

void ReadDorinfo(Door& door) {
  SessionState& s = door.s;
  const std::vector<std::string> lines = ReadDropLines(door, kDorinfoLines);

  s.CommPort = DorinfoPort(lines[3]);
  // The speed line reads like "2400 BAUD,N,8,1"; some packages write the speed alone.
  const std::string& speed_line = lines[4];
  s.ConnectSpeed = speed_line.substr(0, speed_line.find_first_of(" ,"));
  s.PortSpeed = s.ConnectSpeed;
  s.UserName = Upper(lines[6]);
  s.UserName = Upper(s.UserName + " " + lines[7]);
  s.Graphics = lines[9] == "0" ? "NG" : "GR";
  s.DropMinutes = static_cast<float>(ReadNumber(lines[11]));
  CutToFields(s);
  LowerMinutesToDropFile(s);
}

void ReadDoor32Sys(Door& door) {
  SessionState& s = door.s;
  const std::vector<std::string> lines = ReadDropLines(door, kDoor32Lines);
  s.Door32Type = Door32Type(lines[0]);
  s.Door32Handle = Door32Number(lines[1]);
  // Named for what the line is; the channels name it again once it is open.
  s.CommPort = s.Door32Type == 2 ? "SOCKET" : s.Door32Type == 1 ? "SERIAL" : "STDIO";
  const std::string& speed_line = lines[2];
  s.ConnectSpeed = speed_line.substr(0, speed_line.find_first_of(" ,"));
  s.PortSpeed = s.ConnectSpeed;
  s.UserName = Upper(lines[5]);
  // Line 9 is the minutes left, but WWIV (line 4 "WWIV 5.9.0") writes the seconds there.
  const double left = ReadNumber(lines[8]);
  s.DropMinutes = static_cast<float>(WritesSeconds(lines[3]) ? left / 60 : left);
  // 0 is plain text; ANSI, Avatar, RIP and the richest graphics all come down to ANSI here.
  s.Graphics = Door32Number(lines[9]) == 0 ? "NG" : "GR";
  CutToFields(s);
  LowerMinutesToDropFile(s);
}

CallerPlace PeekCallerPlace(const std::filesystem::path& dir, const CommandLine& command) {
  CallerPlace place;
  if (IsLocalCommand(command.tail)) {
    place.kind = CallerPlace::Kind::kLocal;
    return place;
  }
  if (command.socket_handle) {
    place.kind = CallerPlace::Kind::kHandedOver;
    place.door32_type = 2;
    place.door32_handle = *command.socket_handle;
    return place;
  }
  try {
    std::string current_file;
    std::string drop = command.drop_file;
    if (drop.empty()) {
      const auto config = DropFileLines(dir, ChooseConfigFile(command.tail), current_file);
      if (config.empty()) return place;
      drop = config[0];
    }
    const std::vector<std::string> lines = DropFileLines(dir, drop, current_file);
    auto port_place = [&](std::string port) {
      place.kind = port == "LOCAL" ? CallerPlace::Kind::kLocal : CallerPlace::Kind::kPort;
      place.port = std::move(port);
    };
    switch (KindOfDropFile(drop)) {
      case DropKind::kDoor32:
        if (lines.size() < 2) break;
        place.kind = CallerPlace::Kind::kHandedOver;
        place.door32_type = Door32Type(lines[0]);
        place.door32_handle = Door32Number(lines[1]);
        break;
      case DropKind::kDoorSys:
        if (!lines.empty()) port_place(DoorSysPort(Upper(lines[0])));
        break;
      case DropKind::kDorinfo:
        if (lines.size() >= 4) port_place(DorinfoPort(lines[3]));
        break;
      case DropKind::kNone:
        break;
    }
  } catch (const Failure&) {
    // Start-up reads the same files again and reports what is wrong with them.
  }
  return place;
}

void ComputeSpeedFactor(SessionState& s) {
  if (s.CommPort == "LOCAL") {
    s.SpeedFactor = 7;
    return;
  }
  const auto speed = static_cast<float>(ReadNumber(s.ConnectSpeed));
  // A speed too large to hold would make every animation pause endless; it reads as 0.
  s.SpeedFactor = std::isfinite(speed) ? static_cast<float>(WholeBelow(speed / 4800.0f)) : 0.0f;
  if (s.SpeedFactor == 6) s.SpeedFactor = 5;
}

}  // namespace corvreel
