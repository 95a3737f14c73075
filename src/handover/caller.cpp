#include "handover/caller.h"

#include <cmath>
#include <string>
#include <vector>

#include "handover/config.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kLocalGreeting = "Norvalith Corvanta Reels is running in Local Mode.";
constexpr std::string_view kNamePrompt = "Your First and Last Name is ";

// Whether `port` is one the door has: "COM1:" to "COM4:".
bool KnownPort(std::string_view port) {
  for (int number = 1; number <= settings::kPortCount; ++number) {
    if (port == "COM" + std::to_string(number) + ":") return true;
  }
  return false;
}

// The configuration's first line, the drop file's name; empty when there is none to read.
std::string ConfiguredDropFile(const std::filesystem::path& dir, const std::string& config) {
  const auto path = FindFile(dir, config);
  if (!path) return {};
  const std::vector<std::string> lines = TextFileLines(ReadFileHead(*path, config, kDropFileBytes));
  return lines.empty() ? std::string() : lines.front();
}

}  // namespace

DropFileRead ReadCaller(const std::filesystem::path& dir, const std::string& name,
                        std::optional<long> socket_handle) {
  DropFileRead read;
  if (const DropKind kind = KindOfDropFile(name); kind != DropKind::kNone) {
    try {
      const auto path = FindFile(dir, name);
      if (!path) ThrowFileNotFound(dir, name);
      read = ParseDropFile(kind, ReadFileHead(*path, name, kDropFileBytes), name);
    } catch (const Failure& failure) {
      read.fault = failure;
    }
  }
  if (socket_handle && !read.fault) {
    read.caller.Door32Type = 2;
    read.caller.Door32Handle = *socket_handle;
    read.caller.CommPort = "SOCKET";
  }
  return read;
}

void IdentifyCaller(Door& door, std::string_view command_line, std::optional<long> socket_handle) {
  if (IsLocalCommand(command_line)) {
    LocalModeCaller(door);
    return;
  }
  SessionState& s = door.s;
  if (KindOfDropFile(s.DropFile) != DropKind::kNone) s.CurrentFile = s.DropFile;
  DropFileRead read = ReadCaller(door.dir, s.DropFile, socket_handle);
  if (read.fault) throw *read.fault;
  DropFileCaller& caller = read.caller;
  s.CommPort = std::move(caller.CommPort);
  s.ConnectSpeed = std::move(caller.ConnectSpeed);
  s.PortSpeed = std::move(caller.PortSpeed);
  s.UserName = std::move(caller.UserName);
  s.Graphics = std::move(caller.Graphics);
  s.DropMinutes = caller.DropMinutes;
  s.Door32Type = caller.Door32Type;
  s.Door32Handle = caller.Door32Handle;
  if (s.MinutesAllowed > s.DropMinutes) s.MinutesAllowed = s.DropMinutes;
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
  DropFileRead read;
  DropKind kind = DropKind::kNone;
  try {
    const std::string drop = !command.drop_file.empty()
                                 ? command.drop_file
                                 : ConfiguredDropFile(dir, ChooseConfigFile(command.tail));
    kind = KindOfDropFile(drop);
    if (kind == DropKind::kNone) return place;
    read = ReadCaller(dir, drop);
  } catch (const Failure&) {
    return place;  // start-up reads the same files again and reports what is wrong with them
  }
  if (read.fault) {
    // A DOOR32.SYS the door refuses still says the caller is on a line handed over or on
    // standard I/O, never the sysop's screen: standard I/O it is, and nothing goes to it.
    if (kind == DropKind::kDoor32) {
      place.kind = CallerPlace::Kind::kHandedOver;
      place.door32_type = 0;
    }
    return place;
  }
  const DropFileCaller& caller = read.caller;
  if (caller.Door32Type >= 0) {
    place.kind = CallerPlace::Kind::kHandedOver;
    place.door32_type = caller.Door32Type;
    place.door32_handle = caller.Door32Handle;
  } else if (caller.CommPort == "LOCAL" || KnownPort(caller.CommPort)) {
    place.kind = caller.CommPort == "LOCAL" ? CallerPlace::Kind::kLocal : CallerPlace::Kind::kPort;
    place.port = caller.CommPort;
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
