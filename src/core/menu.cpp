#include "core/menu.h"

#include <string>
#include <string_view>

#include "core/money_text.h"
#include "core/play.h"
#include "core/visit_end.h"
#include "game/events.h"
#include "game/random.h"
#include "game/reels.h"
#include "league/league_screen.h"
#include "records/scoreboard_screen.h"
#include "terminal/placed_text.h"
#include "terminal/screen_file.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kMachineNumberColour = "\x1b[1;36;40m";
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kTurnsLeftColour = "\x1b[1;37;40m";
constexpr std::string_view kBetColour = "\x1b[1;36;40m";
constexpr std::string_view kAmountBlanks = "            ";
constexpr std::string_view kTrayBlanks = "                                 ";
constexpr std::string_view kEnterToProceed = "< Enter to Proceed >";

constexpr float kIdleReelColumns[] = {16, 27, 38};
constexpr float kLastMachine = 8;

// The S key steps through music, silence and bells, and says which came on.
struct SoundStep {
  std::string_view from;
  std::string_view to;
  std::string_view colour;
  std::string_view text;  // shown at column 18 of the message row
};
constexpr SoundStep kSoundCycle[] = {
    {"Y", "N", "\x1b[0;40m", "  SOUND EFFECTS OFF! "},
    {"N", "B", "\x1b[1;36;40m", "    BELL SOUND ON!   "},
    {"B", "Y", "\x1b[1;33;40m", "  SOUND EFFECTS ON!  "},
};
constexpr double kSoundNoticeSeconds = 1.0;

// Joins a colour or fixed text and a built one.
std::string Text(std::string_view a, const std::string& b) {
  return std::string(a) + b;
}

// ------------------------------------------------------------------------------- the steps

// The machine as it stands: panel, number, three idle symbols, status line and turns left.
MenuStep RedrawMachine(Visit& visit) {
  Door& door = visit.door;
  SessionState& s = visit.s;
  if (!visit.machine_screen || !door.ReturnScreenTo(*visit.machine_screen)) {
    visit.machine_screen = door.MarkScreen();
  }
  s.MachinePanel = BuildMachinePanel(s.MachineNo);
  door.GotoXY(7, 19);
  door.SendText(s.MachinePanel);
  door.GotoXY(36, 19);
  door.SendText(s.MachinePanel);
  door.GotoXY(27, 4);
  door.SendText(Text(kMachineNumberColour, NumberText(s.MachineNo)));
  door.GotoXY(27, 20);
  door.SendText(NumberText(s.MachineNo) + std::string(kReset));

  // These draws leave EventRoll and PreviousRoll for the next event test to build on.
  door.io.random.NewRound();
  for (const float column : kIdleReelColumns) {
    RollOneToTen(door.io.random, s.EventRoll, s.PreviousRoll);
    door.GotoXY(column, 7);
    door.SendText(PlacedText(s.ReelSymbols[static_cast<std::size_t>(s.EventRoll)],
                             static_cast<int>(column), 7));
  }
  door.StatusLine();
  door.GotoXY(73, 22);
  door.SendText(Text(kTurnsLeftColour, PlainNumber(s.TurnsLeft)) + " " + std::string(kReset));
  return MenuStep::kMenuTuneStep;
}

// The menu tune, heard only in music mode.
MenuStep MenuTuneStep(Visit& visit) {
  if (visit.s.SoundMode == "Y") {
    visit.door.GotoXY(1, 1);
    visit.door.PlaySound(visit.s.SoundMode, visit.s.MenuTune);
  }
  return MenuStep::kMenuWait;
}

// After a play: whatever the casino has in store, then back to the machine.
MenuStep EventTestStep(Visit& visit) {
  switch (EventTest(visit.door)) {
    case AfterEvent::kMenuWait:
      return MenuStep::kMenuWait;
    case AfterEvent::kRedrawMachine:
      return MenuStep::kRedrawMachine;
  }
  return MenuStep::kRedrawMachine;
}

// ------------------------------------------------------------------------------- the keys

// Key Q: the orderly end of the visit.
MenuStep Quit(Visit& visit) {
  EndSession(visit);
}

// Key C: on to the next machine, with an empty coin tray and no bet.
MenuStep ChangeMachine(Visit& visit) {
  SessionState& s = visit.s;
  s.MachineNo = s.MachineNo >= kLastMachine ? 1 : s.MachineNo + 1;
  visit.door.GotoXY(12, 16);
  visit.door.SendText(kTrayBlanks);
  s.Bet = 0;
  return MenuStep::kRedrawMachine;
}

// Key B: the bet prompt.
MenuStep BetKey(Visit& visit) {
  EnterBet(visit.door);
  return MenuStep::kMenuWait;
}

// Key S: the next sound mode, announced on the message row.
MenuStep CycleSound(Visit& visit) {
  Door& door = visit.door;
  SessionState& s = visit.s;
  for (const SoundStep& step : kSoundCycle) {
    if (s.SoundMode != step.from) continue;
    s.SoundMode = std::string(step.to);
    door.GotoXY(18, 4);
    door.SendText(std::string(step.colour) + std::string(step.text));
    door.Pause(kSoundNoticeSeconds, /*local_key_ends=*/true);
    RestoreMessageRow(door);
    door.StatusLine();
    break;
  }
  return MenuStep::kMenuWait;
}

// Sound straight back on to music, without a word.
MenuStep MusicOn(Visit& visit) {
  if (visit.s.SoundMode != "Y") {
    visit.s.SoundMode = "Y";
    visit.door.StatusLine();
  }
  return MenuStep::kMenuWait;
}

// Key H: the instructions screen until a key, then the machine screen again.
MenuStep Instructions(Visit& visit) {
  Door& door = visit.door;
  ShowScreenFile(door, "CORVREEL.INS", "Y");
  door.StatusLine();
  door.GotoXY(32, 24);
  door.SendText(kEnterToProceed);
  door.GetKey(visit.s.MenuEcho);
  ShowScreenFile(door, "CORVREEL.IMG", "Y");
  return MenuStep::kRedrawMachine;
}

// After a board of V or L: the machine screen again, with the status line and the spins left.
MenuStep BackToTheMachine(Visit& visit) {
  Door& door = visit.door;
  ShowScreenFile(door, "CORVREEL.IMG", "Y");
  door.StatusLine();
  door.GotoXY(73, 22);
  door.SendText(Text(kTurnsLeftColour, PlainNumber(visit.s.TurnsLeft)) + "  ");
  return MenuStep::kRedrawMachine;
}

// Key V: the top ten, then the machine screen again.
MenuStep Scoreboard(Visit& visit) {
  ShowScoreboard(visit.door, visit.players);
  return BackToTheMachine(visit);
}

// Key L: the league's top ten, then the machine screen again, as after V. Without a league the
// key is ignored like any other.
MenuStep LeagueBoard(Visit& visit) {
  if (!visit.league) return MenuStep::kMenuWait;
  league::ShowLeagueBoard(visit.door, *visit.league);
  return BackToTheMachine(visit);
}

// Key M: the largest bet allowed.
MenuStep MaximumBetKey(Visit& visit) {
  MaximumBet(visit.s);
  return MenuStep::kMenuWait;
}

// Enter or blank: one play.
MenuStep PlayKey(Visit& visit) {
  switch (Play(visit.door)) {
    case AfterPlay::kMenuTuneStep:
      return MenuStep::kMenuTuneStep;
    case AfterPlay::kMenuWait:
      return MenuStep::kMenuWait;
    case AfterPlay::kEventTest:
      return MenuStep::kEventTest;
  }
  return MenuStep::kMenuWait;
}

struct MenuCommand {
  std::string_view key;  // as GetKey leaves it: upper case, Enter as byte 13
  MenuStep (*act)(Visit&);
};
constexpr MenuCommand kCommands[] = {
    {"Q", Quit},     {"C", ChangeMachine}, {"B", BetKey},      {"S", CycleSound},
    {"T", MusicOn},  {"H", Instructions},  {"V", Scoreboard},  {"M", MaximumBetKey},
    {"\r", PlayKey}, {" ", PlayKey},       {"L", LeagueBoard},
};

// The bet and the cash on row 12, then one key and what it asks for.
MenuStep MenuWait(Visit& visit) {
  Door& door = visit.door;
  SessionState& s = visit.s;
  // Blanked on the fields' own black: in the terminal's default colours, on a light terminal,
  // the blanks left of the amounts would show as holes in the machine.
  door.SendText(kBetColour);
  door.GotoXY(15, 12);
  door.SendText(kAmountBlanks);
  door.GotoXY(32, 12);
  door.SendText(kAmountBlanks);
  // The bet ends at column 24 and the cash at column 43, however long they are.
  const std::string bet_text = MoneyText(s.Bet);
  const std::string cash_text = MoneyText(s.Cash);
  door.GotoXY(25.0f - static_cast<float>(bet_text.size()), 12);
  door.SendText(Text(kBetColour, bet_text));
  door.GotoXY(44.0f - static_cast<float>(cash_text.size()), 12);
  door.SendText(cash_text + std::string(kReset));

  door.GetKey(s.MenuEcho);
  for (const MenuCommand& command : kCommands) {
    if (s.ExitReason == command.key) return command.act(visit);
  }
  return MenuStep::kMenuWait;
}

}  // namespace

MenuStep RunMenuStep(Visit& visit, MenuStep step) {
  switch (step) {
    case MenuStep::kRedrawMachine:
      return RedrawMachine(visit);
    case MenuStep::kMenuTuneStep:
      return MenuTuneStep(visit);
    case MenuStep::kMenuWait:
      return MenuWait(visit);
    case MenuStep::kEventTest:
      return EventTestStep(visit);
  }
  return MenuStep::kRedrawMachine;
}

void RunMenu(Visit& visit) {
  MenuStep step = MenuStep::kRedrawMachine;
  for (;;) step = RunMenuStep(visit, step);
}

}  // namespace corvreel
