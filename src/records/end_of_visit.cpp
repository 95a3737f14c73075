#include "records/end_of_visit.h"

#include <string>
#include <string_view>

#include "records/players.h"
#include "records/scoreboard.h"

namespace corvreel {
namespace {

// The goodbye box: a black-on-red frame over columns 19 to 61, rows 9 to 13, with a black
// shadow. Its two longer lines go out in two pieces each, the colour repeated between them.
constexpr std::string_view kBoxColour = "\x1b[0;30;41m";
constexpr std::string_view kTextColour = "\x1b[1;37;41m";
constexpr std::string_view kShadowColour = "\x1b[0;30;40m";
constexpr int kBoxLeft = 19;
constexpr int kBoxInside = 41;  // columns 20 to 60

struct BoxLine {
  int row;
  int column;  // where the text starts
  std::string_view first, second;
};
constexpr BoxLine kGoodbyeLines[] = {
    {10, 27, "-Returni", "ng you to the BBS-"},
    {11, 24, "Th", "ank You for playing Norvalith's"},
    {12, 33, "CORVANTA  REELS", ""},
};

constexpr std::string_view kIdleNotice = "  Keyboard Time Out!  ";
constexpr std::string_view kTimeNotice = " Your time has Expired! ";

// The closing box on the sysop's screen: three lines of 80 columns written back to back.
constexpr std::string_view kClosingText =
    " Thank you for choosing another quality product from Norvalith ";

// Seconds the goodbye stays up, and the closing box after it.
constexpr double kGoodbyePause = 3.0;
constexpr double kClosingPause = 1.0;

// Thrown by an EndSession that a key wait of the closing scoreboard set off (the watchdog found
// the caller idle, or out of time): it ends that wait, and the first EndSession goes on.
struct ScoreboardCutShort {};

// The door whose visit is ending, while EndSession runs.
const Door* ending_door = nullptr;

std::string Move(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string GoodbyeBox() {
  // Like the event boxes: home, step down to row 9 one row at a time, 18 columns right.
  std::string box = "\x1b[H";
  for (int row = 2; row <= 9; ++row) box += Move(row, 1);
  box += "\x1b[18C";
  const std::string line(kBoxInside, '\xc4');
  box += std::string(kBoxColour) + "\xda" + line + "\xbf";
  for (const BoxLine& text : kGoodbyeLines) {
    const int before = text.column - (kBoxLeft + 1);
    const int after =
        kBoxInside - before - static_cast<int>(text.first.size() + text.second.size());
    box += Move(text.row, kBoxLeft) + std::string(kBoxColour) + "\xb3" + std::string(kTextColour) +
           std::string(static_cast<std::size_t>(before), ' ') + std::string(text.first);
    if (!text.second.empty()) box += std::string(kTextColour) + std::string(text.second);
    box += std::string(static_cast<std::size_t>(after), ' ') + std::string(kBoxColour) + "\xb3" +
           std::string(kShadowColour) + "\xdb";
  }
  box += Move(13, kBoxLeft) + std::string(kBoxColour) + "\xc0" + line + "\xd9" +
         std::string(kShadowColour) + "\xdb";
  box += Move(14, 25) + std::string(38, '\xdf');
  box += Move(16, 1) + "\x1b[0m";
  return box;
}

std::string ClosingBox() {
  const std::string line(kClosingText.size(), '\xc4');
  return std::string(7, ' ') + "\xda" + line + "\xbf" + std::string(8, ' ') +  //
         " \xb3\xb3\xb3\xba\xba\xba\xb3" + std::string(kClosingText) +
         "\xb3\xba\xba\xba\xb3\xb3\xb3  " +  //
         std::string(7, ' ') + "\xc0" + line + "\xd9" + std::string(8, ' ');
}

// The visit was played today, whether or not the board was looked at: without this the spins
// of today of a caller who idled or hung up would be forgotten and the new-day money given again.
void MarkPlayedToday(Door& door, PlayerTable& players) {
  const int slot = static_cast<int>(door.s.PlayerIndex);
  if (slot >= 1 && slot <= kPlayerSlots && !players.Slot(slot).Empty()) {
    players.Slot(slot).LastDate = door.io.clock.DateText();
  }
}

}  // namespace

void PrepareRecordTexts(SessionState& s) {
  s.GoodbyeScreen = GoodbyeBox();
  s.ScoreboardFrame = ScoreboardFrameText();
}

void EndSession(Door& door, PlayerTable& players) {
  if (ending_door == &door) throw ScoreboardCutShort{};
  ending_door = &door;
  struct Ended {
    ~Ended() { ending_door = nullptr; }
  } ended;

  SessionState& s = door.s;
  bool idle = s.ExitReason == "K";
  // The quit key and the watchdog's time limit both say "Q"; only the clock tells them apart.
  bool time_up = s.ExitReason == "Q" && s.SecondsUsed > 60 * s.MinutesAllowed;
  if (s.PlayerLoaded) {
    if (s.ExitReason == "Q") {
      try {
        ShowScoreboard(door, players);
      } catch (const ScoreboardCutShort&) {
        idle = s.ExitReason == "K";
        time_up = s.ExitReason == "Q";
      }
      // The board's last question (or its <Enter>) would stay on row 24 under the goodbye box.
      door.GotoXY(1, 24);
      door.SendText(s.CSI + "0m" + s.CSI + "K");
    }
    MarkPlayedToday(door, players);
    SavePlayers(door, players);
  }

  door.GotoXY(1, 23);
  door.SendText(s.LfCr);
  door.SendText(s.GoodbyeScreen);
  if (idle) {
    door.GotoXY(30, 23);
    door.SendText(s.CSI + "1;33;41m" + std::string(kIdleNotice) + s.CSI + "0m");
  } else if (time_up) {
    door.GotoXY(28, 23);
    door.SendText(s.CSI + "1;33;41m" + std::string(kTimeNotice) + s.CSI + "0m");
  }
  door.Pause(kGoodbyePause);
  door.GotoXY(1, 24);
  door.SendText("\x1b[0m" + s.LfCr);

  door.ToConsole("\x1b[1;33;40m\x1b[20;1H\r\n");
  door.ToConsole(ClosingBox() + "\r\n");
  door.Pause(kClosingPause);
  // The sysop's shell goes on below the status line, on a line of its own, not over it.
  door.ToConsole("\x1b[0;37;40m\x1b[25;1H\r\n\x1b[K");
  door.EndProgram();
}

void KeepAfterHangUp(Door& door, PlayerTable& players) {
  // Before the first play the file already holds all there is to keep.
  if (!door.s.PlayerLoaded || !door.s.Played) return;
  MarkPlayedToday(door, players);
  SaveAfterHangUp(door, players);
}

}  // namespace corvreel
