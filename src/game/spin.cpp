#include "game/spin.h"

#include <array>
#include <string_view>

#include "game/cash.h"
#include "game/random.h"
#include "game/reels.h"
#include "terminal/placed_text.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr float kHandleColumn = 54;
constexpr float kReelRow = 7;
constexpr float kReelColumns[3] = {16, 27, 38};
constexpr float kLampColumn = 25, kLampRow = 2;
constexpr float kTrayRow = 16;
constexpr double kCountsPerFrame = 950;  // times SpeedFactor

constexpr std::string_view kHandleDown = "\x1b[30;45m";
constexpr std::string_view kShaft = "\x1b[30;47m\xba";
constexpr std::string_view kShaftGap = "\x1b[40m ";
constexpr std::string_view kLampsOn = "5;1;33;40m\xb2\xdb\xb2\xdb\xb2\xdb";
constexpr std::string_view kLampsOff = "0;0;30;46m\xc9\xbb\xc9\xbb\xc9\xbb";

// The draws of one spin: its own pair, both 0 when the spin starts.
struct Draws {
  float r = 0;
  float previous = 0;
};

// The column of a coin-tray piece for draw r.
float TrayColumn(float r) {
  return 3 * r + 11;
}

// One spin on the door: its own pair of draws and the steps that draw it.
class Spin {
 public:
  explicit Spin(Door& door) : door_(door), s_(door.s), slow_(door.s.ExitReason == " ") {}

  // Handle, three reels, payment, presentation. A caller who hangs up in the middle keeps the
  // spin: it is finished unseen, and the hang-up then goes on to end the visit.
  void Play() {
    try {
      PlayOnScreen();
    } catch (const Failure& failure) {
      if (!failure.caller_gone) throw;
      FinishUnseen();
      throw;
    }
  }

 private:
  void PlayOnScreen() {
    PullHandle();
    reels_[0] = DrawReel1();
    drawn_ = 1;
    SpinReel1(reels_[0]);
    reels_[1] = DrawForced();
    drawn_ = 2;
    SpinReel2(reels_[1]);
    reels_[2] = DrawForced();
    drawn_ = 3;
    SpinReel3(reels_[2]);

    const std::int32_t old_cash = s_.Cash;
    Pay();
    if (s_.WinFlashes > 0) {
      PresentWin(s_.Cash - old_cash);
    } else {
      PresentLoss();
    }
    End();
  }

  // The reels still to fall drawn as the spin would have drawn them, in the same order, and
  // the spin paid: a reel that has fallen cannot be taken back by hanging up.
  void FinishUnseen() {
    if (drawn_ < 1) reels_[0] = DrawReel1();
    if (drawn_ < 2) reels_[1] = DrawForced();
    if (drawn_ < 3) reels_[2] = DrawForced();
    drawn_ = 3;
    if (!paid_) Pay();
    End();
  }

  // The pay table's row for the three reels: the win added or the stake taken.
  void Pay() {
    s_.WinFlashes = 0;
    const Payout payout = PayFor(static_cast<int>(reels_[0]), static_cast<int>(reels_[1]),
                                 static_cast<int>(reels_[2]), s_.Bet);
    s_.Cash = AddCash(s_.Cash, payout.cash_change);
    s_.WinFlashes = static_cast<float>(payout.win_flashes);
    paid_ = true;
  }

  void End() {
    s_.WinFlashes = 0;
    if (s_.HotSpin == "Y") s_.HotSpin = "N";
  }

  // The next draw of the spin's pair.
  void Draw() { RollOneToTen(door_.io.random, draws_.r, draws_.previous); }

  // The display text of a symbol number (0 to 11).
  const std::string& Symbol(float number) const {
    return s_.ReelSymbols[static_cast<std::size_t>(number)];
  }

  // The pause before each animation frame; none below 4800 bits per second.
  void FramePause() {
    if (s_.SpeedFactor > 0) door_.CountedPause(kCountsPerFrame * s_.SpeedFactor);
  }

  // The handle goes down, the handle tune plays, the handle comes back up.
  void PullHandle() {
    door_.SendText(kHandleDown);
    for (float row = 7; row <= 14; ++row) {
      door_.GotoXY(kHandleColumn, row);
      door_.SendText("  ");
      if (slow_) door_.Pause(0.18);
    }
    door_.PlaySound(s_.SoundMode, s_.HandleTune);
    for (float row = 14; row >= 7; --row) {
      door_.GotoXY(kHandleColumn, row);
      door_.SendText(kShaft);
      if (row >= 8) door_.SendText(kShaftGap);
      if (slow_) door_.Pause(0.07);
      door_.Pause(0.05);
    }
  }

  // Reel 1's draws: the first is kept as FirstDraw, the one after it is the reel (a slow pull
  // draws once more). A hot spin lands every reel on FirstDraw.
  float DrawReel1() {
    Draw();
    s_.FirstDraw = draws_.r;
    Draw();
    if (slow_) Draw();
    if (s_.HotSpin == "Y") draws_.r = s_.FirstDraw;
    return draws_.r;
  }

  // HotSpin is read afresh at each reel: the sysop's F3 may come in the middle of a spin.
  float DrawForced() {
    Draw();
    if (s_.HotSpin == "Y") draws_.r = s_.FirstDraw;
    return draws_.r;
  }

  // A symbol in a reel window, placed at the window itself: the heart and the note, which some
  // terminals draw as nothing, leave blanks there and move no other cell. The empty symbol
  // leaves the window as it was. A spin shows each symbol in each window many times: its bytes
  // are made once a spin.
  void ShowSymbol(int reel, float number) {
    const std::string& text = Symbol(number);
    if (text.empty()) return;
    const float column = kReelColumns[reel];
    std::string& placed = placed_[reel][static_cast<std::size_t>(number)];
    if (placed.empty()) {
      placed = PlacedText(text, static_cast<int>(column), static_cast<int>(kReelRow));
    }
    door_.GotoXY(column, kReelRow);
    door_.SendText(placed);
  }

  // All three windows turn, the middle one a symbol ahead, then reel 1 stops.
  void SpinReel1(float result) {
    for (int turn = 0; turn < 12; ++turn) {
      for (float i = 1; i <= 10; ++i) {
        FramePause();
        ShowSymbol(0, i);
        ShowSymbol(1, i + 1);
        ShowSymbol(2, i);
      }
    }
    Stop(0, result, s_.ReelStopTune1);
  }

  // The middle and right windows turn, the right one a symbol behind, then reel 2 stops.
  void SpinReel2(float result) {
    for (int turn = 0; turn < 6; ++turn) {
      for (float i = 1; i <= 8; ++i) {
        FramePause();
        ShowSymbol(1, i);
        ShowSymbol(2, i - 1);
      }
    }
    Stop(1, result, s_.ReelStopTune2);
  }

  // The right window turns alone, then reel 3 stops.
  void SpinReel3(float result) {
    for (int turn = 0; turn < 9; ++turn) {
      for (float i = 1; i <= 10; ++i) {
        FramePause();
        ShowSymbol(2, i);
      }
    }
    Stop(2, result, s_.ReelStopTune3);
  }

  // A reel shows its result and its stop tune plays.
  void Stop(int reel, float result, const std::string& tune) {
    ShowSymbol(reel, result);
    door_.PlaySound(s_.SoundMode, tune);
  }

  // The win message, the celebration cycles with lamps, coins and tunes, then the machine's
  // message row again.
  void PresentWin(std::int32_t amount) {
    const WinMessage message = WinMessageFor(amount);
    door_.GotoXY(static_cast<float>(message.column), 4);
    door_.SendText(message.text);
    for (float cycle = 1; cycle <= s_.WinFlashes; ++cycle) {
      door_.GotoXY(kLampColumn, kLampRow);
      door_.SendText(s_.CSI + std::string(kLampsOn));
      Draw();
      door_.GotoXY(TrayColumn(draws_.r), kTrayRow);
      door_.SendText(s_.CSI + "0;40m" + Tray(draws_.r) + Tray(draws_.previous));
      if (s_.SoundMode == "Y" || s_.SoundMode == "B") {
        door_.PlaySound(s_.SoundMode, s_.WinTune);
      } else {
        door_.Pause(0.8);
      }
    }
    if (s_.SoundMode == "Y") {
      door_.PlaySound(s_.SoundMode, s_.FanfareTune);
    } else {
      door_.Pause(0.8);
    }
    door_.GotoXY(kLampColumn, kLampRow);
    door_.SendText(s_.CSI + std::string(kLampsOff) + s_.CSI + "0m");
    door_.GotoXY(12, 4);
    door_.SendText(s_.MessageRowFrame);
    door_.GotoXY(27, 4);
    door_.SendText(s_.CSI + "1;36;40m" + NumberText(s_.MachineNo));
    door_.Pause(1);
  }

  // A loss blanks two cells of the coin tray, wherever the draw puts them.
  void PresentLoss() {
    Draw();
    door_.GotoXY(TrayColumn(draws_.r), kTrayRow);
    door_.SendText(s_.CSI + "0;1;30;40m  ");
  }

  // The coin-tray piece of a draw of 1 to 10.
  const std::string& Tray(float draw) const {
    return s_.TrayPieces[static_cast<std::size_t>(draw) - 1];
  }

  Door& door_;
  SessionState& s_;
  const bool slow_;  // SPACE pulled the handle: slowly, and one draw more
  Draws draws_;
  float reels_[3] = {0, 0, 0};  // the reels drawn so far
  int drawn_ = 0;               // how many of them
  bool paid_ = false;
  std::array<decltype(SessionState::ReelSymbols), 3> placed_;  // by reel and symbol number
};

}  // namespace

void SpinReels(Door& door) {
  Spin(door).Play();
}

std::string GroupedDollars(std::int64_t amount) {
  std::string digits = std::to_string(amount < 0 ? -amount : amount);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return amount < 0 ? "-" + grouped : grouped;
}

WinMessage WinMessageFor(std::int32_t amount) {
  WinMessage message;
  message.text = "\x1b[5;1;33m YOU JUST WON $" + GroupedDollars(amount) + "! ";
  // The centring counts the colour sequence's nine bytes as if they took columns.
  const float length = static_cast<float>(message.text.size());
  message.column = static_cast<int>(WholeBelow(33 - length / 2 + 0.5f));
  return message;
}

}  // namespace corvreel
