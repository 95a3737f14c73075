// corvreel: the Corvanta Reels door. Started by the BBS with a configuration file name, or by
// the sysop with /L for a local visit.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check/game_dir_check.h"
#include "core/league_play.h"
#include "core/startup.h"
#include "handover/caller.h"
#include "handover/command_line.h"
#include "handover/config.h"
#include "platform/linux/linux_link_opener.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/linux_processes.h"
#include "platform/linux/linux_system_probe.h"
#include "terminal/door.h"
#include "terminal/game_state.h"

namespace {

// Where the sysop is, from where the drop file puts the caller, before anything is shown.
struct SysopPlace {
  bool off_standard_io;  // standard output is not the sysop's screen (CORVREEL_CONSOLE is)
  bool keys_on_stdin;    // standard input may be the sysop's keyboard
};

// The caller on standard I/O: standard input is the caller's from the first byte, and nothing
// meant for the sysop may go to standard output. The caller on a socket: standard input and
// output are left alone, for a host may relay the same caller through them. A drop file that
// says the caller is local (COM0) keeps standard I/O for the local visit, even when a port is
// set to stdio. Before the door knows where the caller is, standard input is nobody's keyboard.
SysopPlace FindSysop(const corvreel::CallerPlace& place) {
  using corvreel::CallerPlace;
  namespace platform = corvreel::linux_platform;
  switch (place.kind) {
    case CallerPlace::Kind::kLocal:
      return {false, true};
    case CallerPlace::Kind::kPort: {
      const bool stdio = platform::PortDevice(place.port) == platform::kStdioDevice;
      return {stdio, !stdio};
    }
    case CallerPlace::Kind::kHandedOver: {
      const auto line = platform::ClassifyHandedOver(place.door32_type, place.door32_handle);
      const bool terminal = line == platform::HandedOverLine::kTerminal;
      return {!terminal, terminal};
    }
    case CallerPlace::Kind::kUnknown:
      break;
  }
  // Start-up will say what is wrong; a door set up for standard I/O says it to the sysop.
  bool stdio = platform::StandardIoForced();
  for (const char* port : {"COM1:", "COM2:", "COM3:", "COM4:"}) {
    if (platform::PortDevice(port) == platform::kStdioDevice) stdio = true;
  }
  return {stdio, false};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvreel;
  using namespace corvreel::linux_platform;
  LinuxProcesses processes;
  UseProcesses(processes);
  const CommandLine command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.action) {
    case CommandLine::Action::kHelp:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLine::Action::kVersion:
      std::printf("Corvanta Reels %s\n", kProgramVersion.data());
      return 0;
    case CommandLine::Action::kMistake:
      std::fprintf(stderr, "corvreel: %s\n%s", command.mistake.c_str(), UsageText().c_str());
      return kStartRefused;
    case CommandLine::Action::kCheck: {
      LinuxSystemProbe system;
      LinuxClock clock;
      std::ostringstream lines;
      const int ready = CheckGameDir(".", command, system, clock, lines);
      std::fputs(lines.str().c_str(), stdout);
      return ready;
    }
    case CommandLine::Action::kLeagueKeygen:
    case CommandLine::Action::kLeagueSend:
    case CommandLine::Action::kLeagueSync: {
      LinuxClock clock;
      std::ostringstream lines, faults;
      const int status = RunLeagueCommand(command.action, ".", clock, lines, faults);
      std::fputs(lines.str().c_str(), stdout);
      std::fputs(faults.str().c_str(), stderr);
      return status;
    }
    case CommandLine::Action::kVisit:
      break;
  }
  InstallSignalHandlers();

  const SysopPlace sysop = FindSysop(PeekCallerPlace(".", command));
  const bool keyboard_is_terminal = sysop.keys_on_stdin && isatty(STDIN_FILENO) != 0;

  LinuxClock clock;
  SystemRandom random;
  std::optional<RawMode> raw;
  if (keyboard_is_terminal) raw.emplace(STDIN_FILENO);
  LinuxKeyboard keyboard(keyboard_is_terminal ? STDIN_FILENO : -1);
  LinuxConsole console(STDOUT_FILENO, ConsoleWantsUtf8());
  LinuxSpeaker speaker;
  LinuxWaiter waiter(clock, keyboard.fd());
  LinuxLinkOpener links(clock, waiter, keyboard, console);
  if (sysop.off_standard_io) links.MoveSysopOffStandardIo();

  SessionState state;
  Door door(state, Platform{clock, random, waiter, keyboard, console, speaker, nullptr});
  door.caller_settings =
      ReadCallerSettings(std::getenv("CORVREEL_CALLER_CHARSET"), std::getenv("CORVREEL_MUSIC"));
  const int status = RunDoor(door, links, command);  // leaves nothing unsent
  console.Write("\x1b[0m\x1b[?25h\r\n");
  return status;
}
