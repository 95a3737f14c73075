#include "core/startup.h"

#include <cmath>

#include "platform/files.h"
#include "terminal/screen_file.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

// The caller's name centred on the first screen: bright white on red on row 2, and its first
// half again in black on red, four columns to the left, on row 3.
void ShowNameOnFirstScreen(Door& door) {
  SessionState& s = door.s;
  const float length = static_cast<float>(s.UserName.size());
  s.NameColumn = std::floor((78.0f - length) / 2.0f + 0.5f);
  door.GotoXY(s.NameColumn, 2);
  door.SendText(s.CSI + "1;37;41m" + s.UserName);
  door.GotoXY(s.NameColumn - 4, 3);
  const double half = RoundHalfEven(length / 2.0f - 2.0f);
  door.SendText(s.CSI + "0;30;41m" + s.UserName.substr(0, half > 0 ? std::size_t(half) : 0));
}

void LocalModeCaller(Door& door) {
  SessionState& s = door.s;
  door.LocalLine("Norvalith Corvanta Reels is running in Local Mode.");
  door.LocalLine("");
  door.ToConsole("Your First and Last Name is ");
  door.Flush();
  s.UserName = Upper(door.io.keyboard.ReadLine());
  s.CommPort = "LOCAL";
  s.ConnectSpeed = "0";
  s.PortSpeed = "0";
  s.Graphics = "GR";
  s.DropFile.clear();
  s.SpeedFactor = 7;
}

void Run(Door& door, const std::string& command_line) {
  SessionState& s = door.s;
  door.ToConsole("\x1b[0;33;40m\x1b[2J\x1b[1;1H");
  s.MinutesLeft = 1;
  s.MinutesAllowed = 60;
  if (Upper(command_line) != "/L") {
    door.LocalLine("Only a local visit (/L) runs yet.. Terminating..");
    door.EndProgram(1);
  }
  LocalModeCaller(door);
  RequireAnsi(door);
  door.StartVisitClock();

  if (!FindFile(door.dir, "FIRST.IMG")) {
    door.LocalLine("No FIRST.IMG File in this directory. Terminating..");
    door.EndProgram(1);
  }
  s.CurrentFile = "First.Img";
  ShowScreenFile(door, "FIRST.IMG", "Y");
  ShowNameOnFirstScreen(door);
  s.MenuEcho = "N";
  door.StatusLine();
  door.Pause(1.0);

  door.GotoXY(1, 24);
  door.SendText(s.CSI + "0;5;30;47m" + s.CSI + "2K" +
                "   Please activate your Comm Program's Online Sound at this time, then <ENTER>" +
                s.CSI + "0m");
  door.GetKey("N");
  door.EndProgram();
}

}  // namespace

int RunDoor(Door& door, const std::string& command_line) {
  try {
    Run(door, command_line);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

}  // namespace corvreel
