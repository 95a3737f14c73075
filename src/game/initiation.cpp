#include "game/initiation.h"

#include <string>
#include <string_view>

namespace corvreel {
namespace {

constexpr std::string_view kRedScreen = "\x1b[41m\x1b[2J";
constexpr std::string_view kTitleBar = "\x1b[0;30;47m\x1b[2K";
constexpr std::string_view kTitle = "-NORVALITH CORVANTA REELS ROOKIE PLAYER INITIATION-";
constexpr std::string_view kYellowOnRed = "\x1b[1;33;41m";
constexpr std::string_view kMusicQuestion =
    "Is Online Music activated in your Comm Program? (i.e. ALT-M) <Y/N> ";
constexpr std::string_view kSoundQuestion =
    "\x1b[1;33mTesting for Enhanced BBS Sound effects.. Did you hear anything? <Y/N> ";
constexpr std::string_view kBellQuestion =
    "\x1b[1;33mTesting for BBS Bell Sound Effects..     Did you hear anything? <Y/N> ";
constexpr std::string_view kBellChoice =
    "\x1b[1;33mWould you like to use Bell Sound Effects? <Y/N> ";
constexpr std::string_view kToggleNote =
    "\x1b[1;33;41mYou may toggle BBS sound ON or OFF at any time from the Main Menu.";
constexpr std::string_view kScandal = "To avoid possible scandal among family and friends,";
constexpr std::string_view kAliasQuestion = "How do you wish to be known at the Casino? ";
constexpr std::string_view kNameField = "\x1b[1;37;40m";
constexpr std::string_view kEntryColour = "\x1b[31;40m";
constexpr std::string_view kLeave = "\x1b[0m\x1b[2J";
constexpr std::string_view kBell = "\x07";

constexpr int kAliasLength = 20;
constexpr std::size_t kNameWidth = 20;  // the default name is padded to this width
constexpr int kTestBells = 5;
constexpr double kBellGap = 0.07;
constexpr std::size_t kSoundLineWidth = 76;

// Asks the enhanced-sound question until the answer is Y or N, playing the test tune before
// each asking; leaves the answer in SoundMode.
void AskAboutMusic(Door& door) {
  SessionState& s = door.s;
  for (;;) {
    door.GotoXY(24, 1);
    door.SendText(kYellowOnRed);
    s.SoundMode = "Y";
    RookieSoundTest(door);
    door.GotoXY(4, 6);
    door.SendText(kSoundQuestion);
    door.GetKey("Y");
    s.SoundMode = s.ExitReason;
    if (s.SoundMode == "Y" || s.SoundMode == "N") return;
    door.GotoXY(4, 6);
    door.SendText(std::string(kSoundLineWidth, ' '));
    door.Pause(1.0, /*local_key_ends=*/true);
  }
}

// For a caller who heard no music: rings the bell and offers bell mode; SoundMode stays "N"
// unless the caller heard the bells and wants them.
void AskAboutBells(Door& door) {
  SessionState& s = door.s;
  door.Pause(1.0);
  for (int bell = 0; bell < kTestBells; ++bell) {
    // A local caller hears the bell from the sysop's console.
    if (door.Remote()) {
      door.ToCaller(kBell);
    } else {
      door.ToConsole(kBell);
    }
    door.Pause(kBellGap);
  }
  door.GotoXY(4, 7);
  door.SendText(kBellQuestion);
  door.GetKey("Y");
  if (s.ExitReason != "Y") return;
  door.GotoXY(4, 8);
  door.SendText(kBellChoice);
  door.GetKey("Y");
  if (s.ExitReason == "Y") s.SoundMode = "B";
}

}  // namespace

void RookieSoundTest(Door& door) {
  door.GotoXY(47, 21);
  door.PlaySound(door.s.SoundMode, door.s.FanfareTune);
}

void RookieInitiation(Door& door) {
  SessionState& s = door.s;
  door.SendText(kRedScreen);
  door.StatusLine();
  door.GotoXY(1, 1);
  door.SendText(kTitleBar);
  door.GotoXY(15, 1);
  door.SendText(kTitle);
  door.SendText(kYellowOnRed);

  // The answer is not kept: the question only reminds the caller to switch the music on.
  door.GotoXY(4, 4);
  door.SendText(kMusicQuestion);
  door.GetKey("Y");

  AskAboutMusic(door);
  if (s.SoundMode == "N") AskAboutBells(door);

  door.GotoXY(4, 9);
  door.SendText(kToggleNote);
  door.PauseFor(kToggleNotePause);

  door.GotoXY(3, 11);
  door.SendText(kScandal);
  door.GotoXY(3, 12);
  door.SendText(kAliasQuestion);
  // The full name stands in the field as the default; the first key typed clears it.
  std::string shown_name = " " + s.UserName;
  if (s.UserName.size() < kNameWidth) shown_name.append(kNameWidth - s.UserName.size(), ' ');
  door.SendText(std::string(kNameField) + shown_name);
  door.SendText(kEntryColour);
  const std::string alias = door.InputField(kAliasLength, 47, 12);
  s.Alias = alias.empty() ? s.UserName : alias;
  door.SendText(kLeave);
}

void NewPlayerSetup(Door& door, PlayerTable& players) {
  RookieInitiation(door);
  PlayerRecord& row = players.Slot(static_cast<int>(door.s.PlayerIndex));
  row.Name = door.s.UserName;
  row.Money = 1000;
  row.SpinsTotal = 0;
  row.SpinsToday = 0;
  row.LastDate = door.io.clock.DateText();
}

}  // namespace corvreel
