#include "game/events.h"

#include <span>
#include <vector>

#include "game/cash.h"
#include "game/random.h"
#include "terminal/screen_file.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kMachineScreen = "CORVREEL.IMG";
constexpr std::int32_t kSweepstakesPrize = 1000;
constexpr std::int32_t kWrestlingReward = 500;

// The mugger flash paces its two rounds of eight clears by these gaps.
constexpr double kFirstFlashGap = 0.050;
constexpr double kSecondFlashGap = 0.035;

// Code page 437 frame pieces: a single line, and the blocks of the shadow.
constexpr std::string_view kTopLeft = "\xda", kTopRight = "\xbf";
constexpr std::string_view kBottomLeft = "\xc0", kBottomRight = "\xd9";
constexpr std::string_view kLine = "\xc4", kBar = "\xb3";
constexpr std::string_view kShadow = "\x1b[30m\xdb";
constexpr std::string_view kHalfShadow = "\xdf";

constexpr std::string_view kMuggerRows[] = {
    "    A HUGE, SLEAZY, LOOKING CHARACTER   ",
    "   JUMPS OUT, AND GRABS YOUR BUCKET OF  ",
    "    MONEY!!  HEY! HE'S GETTING AWAY!!   ",
    "     \x1b[5;1;33mDO YOU TRY TO STOP HIM OR NOT??    ",
};
constexpr std::string_view kSweepstakesRows[] = {
    "  CASINO MANAGEMENT ANNOUNCES THAT YOU  ",
    "  ARE THE WINNER OF THEIR NEW PREFERRED ",
    "  CUSTOMER SWEEPSTAKES. YOU POSE FOR    ",
    "  PICTURES, ACCEPTING THE $1000 PRIZE!  ",
};
constexpr std::string_view kTipRows[] = {
    " THAT MYSTERIOUS LOOKING WOMAN SLIPS OVER ",
    "  TO YOU AND SAYS PSSST! TRY OUT MACHINE  ",
    "    .. IT'S READY TO REALLY PAY OFF BIG!! ",
};

constexpr std::string_view kMugResults[] = {
    " GOOD JOB!! HE RUNS OFF WITHOUT A CENT! ",
    "  OH NO! YOU WAKE UP IN TERRIBLE PAIN!! ",
    " YES! YOU WRESTLE HIM DOWN! REWARD=$500 ",
    "  OHH NOO!! HE GOT MOST OF YOUR MONEY!! ",
};

// A piece of text written `times` times over.
std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The cursor move to a row and column.
std::string At(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The shape of an event box: its frame starts at row 9, column 19.
struct BoxShape {
  std::string_view colour;                 // frame and text colours
  std::span<const std::string_view> rows;  // texts between the side bars
  int width;                               // cells between the side bars
  std::string bottom;                      // the bottom line between its corners
  int half_shadow_from, half_shadow_to;    // columns of the shadow under the frame
  std::string_view ending;                 // cursor and colours left behind
};

// The bytes that draw a box of the given shape over the machine screen.
std::string BuildBox(const BoxShape& box) {
  constexpr int kTop = 9, kLeft = 19;
  // The box is reached the long way: home, then down row by row to row 9, then 18 across.
  std::string text = "\x1b[H";
  for (int row = 2; row <= kTop; ++row) text += At(row, 1);
  text += "\x1b[18C";
  text += std::string(box.colour) + std::string(kTopLeft) + Repeat(kLine, box.width) +
          std::string(kTopRight);
  int row = kTop + 1;
  for (const std::string_view line : box.rows) {
    text += At(row++, kLeft) + std::string(box.colour) + std::string(kBar) + std::string(line) +
            std::string(box.colour) + std::string(kBar) + std::string(kShadow);
  }
  text += At(row, kLeft) + std::string(box.colour) + std::string(kBottomLeft) + box.bottom +
          std::string(kBottomRight) + std::string(kShadow);
  text += At(row + 1, box.half_shadow_from) + "\x1b[0;30;40m" +
          Repeat(kHalfShadow, box.half_shadow_to - box.half_shadow_from + 1);
  text += box.ending;
  return text;
}

// A draw of the event pair.
void Roll(Door& door) {
  RollOneToTen(door.io.random, door.s.EventRoll, door.s.PreviousRoll);
}

// Ends an event: any key, then the machine screen over the box.
void WaitThenMachineScreen(Door& door) {
  door.GetKey(door.s.MenuEcho);
  ShowScreenFile(door, kMachineScreen, "N");
}

// The mysterious woman names a machine, never the one played; the tip changes nothing.
void Tip(Door& door) {
  SessionState& s = door.s;
  do {
    Roll(door);
  } while (s.EventRoll == s.MachineNo || s.EventRoll > 8);
  door.SendText(s.TipScreen);
  door.GotoXY(21, 12);
  door.SendText("\x1b[33;40m" + NumberText(s.EventRoll) + " \x1b[37;42m\x1b[0m");
  door.Pause(1);
  WaitThenMachineScreen(door);
}

// The casino hands the caller its sweepstakes prize.
void Sweepstakes(Door& door) {
  door.SendText(door.s.SweepstakesScreen);
  door.s.Cash = AddCash(door.s.Cash, kSweepstakesPrize);
  door.Pause(1);
  WaitThenMachineScreen(door);
}

// Both screens flash through the eight background colours twice, the second round faster.
void MuggerFlash(Door& door) {
  for (const double gap : {kFirstFlashGap, kSecondFlashGap}) {
    for (int colour = 7; colour >= 0; --colour) {
      door.SendText(door.s.CSI + "4" + std::to_string(colour) + "m" + door.s.CSI + "2J");
      door.PauseFor(gap);
    }
  }
}

// Fighting back: each of the four outcomes is as likely.
int FightBack(Door& door) {
  do {
    Roll(door);
  } while (door.s.EventRoll > 8);
  return static_cast<int>(door.s.EventRoll);
}

// The mugger grabs the money; the caller gives in (N) or fights back. A visit that ends before
// the answer (the caller hangs up, idles past the limit or runs out of time) has not said N: the
// fight is settled as for any other key, so that no way out keeps the money from the mugger.
void Mugger(Door& door) {
  SessionState& s = door.s;
  const auto settle_unanswered = [&] { s.Cash = MugOutcomeFor(FightBack(door), s.Cash).cash; };
  try {
    door.PlaySound(s.SoundMode, s.MuggerTune);
    door.PlaySound(s.SoundMode, s.MuggerTune);
    door.SendText(s.MuggerScreen);
    door.Pause(1);
    door.GetKey(s.MenuEcho);
  } catch (const Failure& failure) {
    if (failure.caller_gone) settle_unanswered();
    throw;
  } catch (const VisitTimedOut&) {
    settle_unanswered();
    throw;
  }
  const int outcome = s.ExitReason == "N" ? 7 : FightBack(door);
  const MugOutcome result = MugOutcomeFor(outcome, s.Cash);
  s.MugResult = result.result;
  s.Cash = result.cash;
  door.PlaySound(s.SoundMode, s.MuggerTune);
  door.PlaySound(s.SoundMode, s.MuggerTune);
  MuggerFlash(door);
  ShowScreenFile(door, kMachineScreen, "N");
  door.StatusLine();
  door.SendText(s.MuggerScreen);
  door.GotoXY(20, 13);
  door.SendText(s.CSI + "1;33;41m" + s.MugResult);
  door.GotoXY(37, 14);
  door.SendText("ENTER");
  WaitThenMachineScreen(door);
}

}  // namespace

MugOutcome MugOutcomeFor(int outcome, std::int32_t cash) {
  switch ((outcome + 1) / 2) {
    case 1:
      return {kMugResults[0], cash};
    case 2:
      return {kMugResults[1], 0};
    case 3:
      return {kMugResults[2], AddCash(cash, kWrestlingReward)};
    default:
      // Cash divided by 4.6 as the game has always held it in single precision
      // (4.599999904632568359375), rounded down: exactly cash × 2^21 / 9,646,899.
      return {kMugResults[3],
              static_cast<std::int32_t>(static_cast<std::int64_t>(cash) * 2097152 / 9646899)};
  }
}

AfterEvent EventTest(Door& door) {
  SessionState& s = door.s;
  door.io.random.NewRound();
  Roll(door);
  if (s.EventRoll == 1 && s.PreviousRoll < 3) {
    Tip(door);
  } else if (s.EventRoll == 6 && s.PreviousRoll == 2) {
    Sweepstakes(door);
  } else if (s.EventRoll == 4 && s.PreviousRoll == 1) {
    Mugger(door);
  } else {
    return AfterEvent::kMenuWait;
  }
  return AfterEvent::kRedrawMachine;
}

std::string MuggerScreen() {
  const std::string bottom = Repeat(kLine, 16) + "< \x1b[33mY/N\x1b[37m >" + Repeat(kLine, 17);
  return BuildBox({"\x1b[0;1;37;41m", kMuggerRows, 40, bottom, 23, 61, "\x1b[16;1H\x1b[0m"});
}

std::string SweepstakesScreen() {
  const std::string bottom = Repeat(kLine, 17) + "<ENTER>" + Repeat(kLine, 16);
  return BuildBox(
      {"\x1b[0;1;37;44m", kSweepstakesRows, 40, bottom, 23, 61, "\x1b[17;1H\x1b[1;37;40m"});
}

std::string TipScreen() {
  const std::string bottom =
      Repeat(kLine, 17) + "<\x1b[0;30;42mENTER\x1b[0;1;37;42m>" + Repeat(kLine, 18);
  return BuildBox({"\x1b[0;1;37;42m", kTipRows, 42, bottom, 22, 64, "\x1b[16;1H\x1b[1;37;40m"});
}

}  // namespace corvreel
