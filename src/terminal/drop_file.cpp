#include "terminal/drop_file.h"

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "terminal/config.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kLocalGreeting = "Norvalith Corvanta Reels is running in Local Mode.";
constexpr std::string_view kNamePrompt = "Your First and Last Name is ";

constexpr std::size_t kDoorSysLines = 20;
constexpr std::size_t kDorinfoLines = 12;

// The first `count` lines of the drop file; a shorter file is a read past its end.
std::vector<std::string> ReadDropLines(Door& door, std::size_t count) {
  SessionState& s = door.s;
  s.CurrentFile = s.DropFile;
  const auto path = FindFile(door.dir, s.DropFile);
  if (!path) ThrowFileErrno(ENOENT, door.dir / s.DropFile, s.DropFile);
  std::vector<std::string> lines = TextFileLines(ReadWholeFile(*path, s.CurrentFile));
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

}  // namespace

void IdentifyCaller(Door& door, std::string_view command_line) {
  if (IsLocalCommand(command_line)) {
    LocalModeCaller(door);
    return;
  }
  const std::string& drop = door.s.DropFile;
  const std::string ending = Upper(drop.size() >= 3 ? drop.substr(drop.size() - 3) : drop);
  if (ending == "SYS") {
    ReadDoorSys(door);
  } else if (ending == "DEF") {
    ReadDorinfo(door);
  }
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

  // Why the port name runs to its colon: a name cut to four characters would turn COM10 into
  // COM1 and put this caller's screens on another node's line.
  s.CommPort = lines[0];
  if (s.CommPort.starts_with("COM")) {
    s.CommPort = s.CommPort.substr(0, s.CommPort.find_first_of(": \t")) + ":";
  }
  s.CommPort = LocalWhenComZero(s.CommPort);
  s.ConnectSpeed = lines[1];
  s.PortSpeed = lines[4];
  s.UserName = lines[9];
  s.DropMinutes = static_cast<float>(ReadNumber(lines[18]));
  s.Graphics = lines[19];
  LowerMinutesToDropFile(s);
}

void ReadDorinfo(Door& door) {
  SessionState& s = door.s;
  const std::vector<std::string> lines = ReadDropLines(door, kDorinfoLines);

  s.CommPort = Upper(lines[3]);
  if (!s.CommPort.ends_with(':')) s.CommPort += ':';
  s.CommPort = LocalWhenComZero(s.CommPort);
  // The speed line reads like "2400 BAUD,N,8,1"; some packages write the speed alone.
  const std::string& speed_line = lines[4];
  s.ConnectSpeed = speed_line.substr(0, speed_line.find_first_of(" ,"));
  s.PortSpeed = s.ConnectSpeed;
  s.UserName = Upper(lines[6]);
  s.UserName = Upper(s.UserName + " " + lines[7]);
  s.Graphics = lines[9] == "0" ? "NG" : "GR";
  s.DropMinutes = static_cast<float>(ReadNumber(lines[11]));
  LowerMinutesToDropFile(s);
}

void ComputeSpeedFactor(SessionState& s) {
  if (s.CommPort == "LOCAL") {
    s.SpeedFactor = 7;
    return;
  }
  const auto speed = static_cast<float>(ReadNumber(s.ConnectSpeed));
  // A speed too large to hold would make every animation pause endless; it reads as 0.
  s.SpeedFactor = std::isfinite(speed) ? std::floor(speed / 4800.0f) : 0.0f;
  if (s.SpeedFactor == 6) s.SpeedFactor = 5;
}

}  // namespace corvreel
