// corvreel: the Corvanta Reels door. Started by the BBS with a configuration file name, or by
// the sysop with /L for a local visit.
#include <unistd.h>

#include <clocale>
#include <optional>
#include <string>

#include "core/game_state.h"
#include "core/startup.h"
#include "platform/linux/linux_platform.h"
#include "terminal/door.h"

int main(int argc, char** argv) {
  using namespace corvreel;
  using namespace corvreel::linux_platform;
  std::setlocale(LC_ALL, "");
  InstallSignalHandlers();

  std::string command_line;
  for (int i = 1; i < argc; ++i) command_line += (i > 1 ? " " : "") + std::string(argv[i]);

  LinuxClock clock;
  const bool keyboard_is_terminal = isatty(STDIN_FILENO) != 0;
  std::optional<RawMode> raw;
  if (keyboard_is_terminal) raw.emplace(STDIN_FILENO);
  LinuxKeyboard keyboard(keyboard_is_terminal ? STDIN_FILENO : -1);
  LinuxConsole console(STDOUT_FILENO, ConsoleWantsUtf8());
  LinuxSpeaker speaker;
  LinuxWaiter waiter(clock, keyboard.fd(), -1);

  SessionState state;
  Door door(state, Platform{clock, waiter, keyboard, console, speaker, nullptr});
  const int status = RunDoor(door, command_line);
  console.Write("\x1b[0m\r\n");
  return status;
}
