#include "records/end_of_visit.h"

#include <string>
#include <string_view>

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
// The same box for a caller turned away before the bank, each line centred.
constexpr BoxLine kAlreadyPlayingLines[] = {
    {10, 26, "You are already at the tables", ""},
    {11, 22, "on another node. One visit at a time!", ""},
    {12, 27, "-Returning you to the BBS-", ""},
};
constexpr BoxLine kCasinoFullLines[] = {
    {10, 25, "The casino is full this month:", ""},
    {11, 28, "all 100 seats are taken.", ""},
    {12, 27, "-Returning you to the BBS-", ""},
};

constexpr std::string_view kIdleNotice = "  Keyboard Time Out!  ";
constexpr std::string_view kTimeNotice = " Your time has Expired! ";

// The closing box on the sysop's screen: three lines of 80 columns written back to back.
constexpr std::string_view kClosingText =
    " Thank you for choosing another quality product from Norvalith ";

// Seconds the goodbye stays up, and the closing box after it.
constexpr double kGoodbyePause = 3.0;
constexpr double kClosingPause = 1.0;

std::string Move(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

template <std::size_t N>
std::string BoxOf(const BoxLine (&lines)[N]) {
  // Like the event boxes: home, step down to row 9 one row at a time, 18 columns right.
  std::string box = "\x1b[H";
  for (int row = 2; row <= 9; ++row) box += Move(row, 1);
  box += "\x1b[18C";
  const std::string line(kBoxInside, '\xc4');
  box += std::string(kBoxColour) + "\xda" + line + "\xbf";
  for (const BoxLine& text : lines) {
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

}  // namespace

void PrepareRecordTexts(SessionState& s) {
  s.GoodbyeScreen = BoxOf(kGoodbyeLines);
  s.ScoreboardFrame = ScoreboardFrameText();
}

void SayGoodbye(Door& door, GoodbyeNotice notice) {
  SessionState& s = door.s;
  door.GotoXY(1, 23);
  door.SendText(s.LfCr);
  door.SendText(s.GoodbyeScreen);
  if (notice == GoodbyeNotice::kIdle) {
    door.GotoXY(30, 23);
    door.SendText(s.CSI + "1;33;41m" + std::string(kIdleNotice) + s.CSI + "0m");
  } else if (notice == GoodbyeNotice::kTimeUp) {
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

void SayTurnedAway(Door& door, TurnedAway why) {
  SessionState& s = door.s;
  door.GotoXY(1, 23);
  door.SendText(s.LfCr);
  door.SendText(why == TurnedAway::kAlreadyPlaying ? BoxOf(kAlreadyPlayingLines)
                                                   : BoxOf(kCasinoFullLines));
  door.Pause(kGoodbyePause);
  door.GotoXY(1, 24);
  door.SendText("\x1b[0m" + s.LfCr);
  door.EndProgram();
}

void MarkPlayedToday(Door& door, PlayerTable& players) {
  const int slot = static_cast<int>(door.s.PlayerIndex);
  if (slot >= 1 && slot <= kPlayerSlots && !players.Slot(slot).Empty()) {
    players.Slot(slot).LastDate = door.io.clock.DateText();
  }
}

}  // namespace corvreel
