#include "core/startup.h"

#include "core/league_play.h"
#include "core/menu.h"
#include "core/sysop_keys.h"
#include "core/visit.h"
#include "core/visit_end.h"
#include "errors/error_trap.h"
#include "game/bank.h"
#include "game/initiation.h"
#include "game/screen_texts.h"
#include "handover/caller.h"
#include "handover/channels.h"
#include "handover/config.h"
#include "platform/files.h"
#include "records/end_of_visit.h"
#include "records/game_files.h"
#include "records/players.h"
#include "records/sanitise.h"
#include "terminal/screen_file.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kSoundPrompt =
    "   Please activate your Comm Program's Online Sound at this time, then <ENTER>";

// The caller's name centred on the first screen: bright white on red on row 2, and its first
// half again in black on red, four columns further left, on row 3.
void ShowNameOnFirstScreen(Door& door) {
  SessionState& s = door.s;
  const float length = static_cast<float>(s.UserName.size());
  s.NameColumn = static_cast<float>(WholeBelow((78.0f - length) / 2.0f + 0.5f));
  door.GotoXY(s.NameColumn, 2);
  door.SendText(s.CSI + "1;37;41m" + s.UserName);
  // A name of fewer than three letters has no first half to show: row 3 gets the colour alone.
  const double half = RoundHalfEven(length / 2.0f - 2.0f);
  door.GotoXY(s.NameColumn - 4, 3);
  door.SendText(s.CSI + "0;30;41m" + s.UserName.substr(0, half > 0 ? std::size_t(half) : 0));
}

// From the first screen to the news: the caller's name, the status line and the sound prompt.
// What start-up can do once the first screen has gone out waits for it: the prepared texts, and
// the player file made sure of and backed up (nothing before needs them; its lock and backup
// would keep the caller waiting).
void OpeningScreens(Door& door) {
  SessionState& s = door.s;
  if (!FindFile(door.dir, "FIRST.IMG")) {
    door.LocalLine("No FIRST.IMG File in this directory. Terminating..");
    door.EndProgram(kStartRefused);
  }
  s.CurrentFile = "First.Img";
  ShowScreenFile(door, "FIRST.IMG", "Y");
  ShowNameOnFirstScreen(door);
  // The caller has the first screen; the texts the visit prepares once are built while it is
  // read. All at once, before the status line's watchdog could end the visit: the goodbye box
  // must be there.
  door.FlushOutput();
  PrepareScreenTexts(s);
  PrepareRecordTexts(s);
  s.MenuEcho = "N";
  door.StatusLine();
  door.Pause(1.0);
  EnsurePlayerFile(door);

  door.GotoXY(1, 24);
  door.SendText(s.CSI + "0;5;30;47m" + s.CSI + "2K" + std::string(kSoundPrompt) + s.CSI + "0m");
  door.GetKey("N");

  if (FindFile(door.dir, "NEWS.IMG")) {
    ShowScreenFile(door, "NEWS.IMG", "Y");
    door.StatusLine();
    door.GotoXY(31, 24);
    door.SendText(s.CSI + "1;37;40m< Enter to Proceed >");
    door.GetKey("N");
  }
  // The player is not loaded yet: the empty sound mode plays the click as music.
  door.PlaySound(s.SoundMode, s.ClickTune);
}

// Start-up, each step in its order; ends by entering the menu, which never returns.
[[noreturn]] void StartVisit(Visit& visit, LinkOpener& links, const CommandLine& command) {
  Door& door = visit.door;
  SessionState& s = visit.s;
  const std::string& command_line = command.tail;

  door.ToConsole("\x1b[0;33;40m\x1b[2J");
  s.MinutesLeft = 1;
  InstallSysopKeys(door);
  door.ToConsole("\x1b[1;1H\x1b[?25l");
  RefuseWhatIsNoPlayerFile(door);
  s.PlayerIndex = 0;

  s.ConfigFile = ChooseConfigFile(command_line);
  ReadConfig(door, command.drop_file);
  IdentifyCaller(door, command_line, command.socket_handle);
  // The drop file comes from outside: what it names is made safe once, here, for every screen
  // and file (the status line and Dorerror.dat show the speeds and the port).
  for (std::string* field :
       {&s.UserName, &s.CommPort, &s.ConnectSpeed, &s.PortSpeed, &s.Graphics}) {
    *field = SanitiseName(*field);
  }
  OpenChannels(door, links);
  RequireAnsi(door);
  // The terminal is asked before the first screen, where the sysop left it to the door.
  door.SetUpCallerTerminal();
  ComputeSpeedFactor(s);

  door.StartVisitClock();
  OpeningScreens(door);

  s.Bet = 0;
  s.Cash = 1000;
  MonthlyRollover(door, visit.players);
  // One visit per player at a time; a new player takes a slot now or is told there is none.
  visit.own_visit = LockPlayersVisit(door, SanitiseName(s.UserName));
  if (!visit.own_visit) TurnAway(visit, TurnedAway::kAlreadyPlaying);
  if (!LoadPlayers(door, visit.players)) TurnAway(visit, TurnedAway::kCasinoFull);
  ApplyNewDay(door, visit.players);
  StartLeague(visit);
  if (s.IsNewPlayer == 1) NewPlayerSetup(door, visit.players);
  s.TurnsLeft = s.TurnsPerDay - s.SpinsToday;
  BankWithdrawal(door);

  ShowScreenFile(door, "CORVREEL.IMG", "Y");
  if (s.SoundMode == "Y") {
    door.GotoXY(1, 1);
    door.PlaySound(s.SoundMode, s.WelcomeTune);
  }
  s.MachineNo = 5;
  RunMenu(visit);
}

}  // namespace

int RunDoor(Door& door, LinkOpener& links, const CommandLine& command) {
  Visit visit(door);
  TrappedLinks lines(door, links);  // the caller's line with the error trap's rules
  visit.lines = &lines;
  return RunVisit(visit, [&] { StartVisit(visit, lines, command); });
}

}  // namespace corvreel
