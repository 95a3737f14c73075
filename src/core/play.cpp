#include "core/play.h"

#include <cmath>
#include <limits>
#include <string>

#include "game/spin.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kLeftBar = "\x1b[0;31;40m\xba\x1b[1;33m";
constexpr std::string_view kRightBar = "\x1b[1;31m\xba";
constexpr std::string_view kMachineNumberColour = "\x1b[1;36;40m";
constexpr std::string_view kBetField = "\x1b[1;36;40m            ";
constexpr std::string_view kTurnsLeftColour = "\x1b[1;37;40m";

constexpr int kBetLength = 6;
constexpr float kBetColumn = 15, kBetRow = 12;

}  // namespace

void RestoreMessageRow(Door& door) {
  SessionState& s = door.s;
  door.GotoXY(12, 4);
  door.SendText(s.MessageRowFrame);
  door.GotoXY(27, 4);
  door.SendText(std::string(kMachineNumberColour) + NumberText(s.MachineNo));
}

void ShowRowMessage(Door& door, std::string_view text) {
  door.GotoXY(12, 4);
  door.SendText(std::string(kLeftBar) + std::string(text) + std::string(kRightBar));
  door.Pause(kRowMessageSeconds, /*local_key_ends=*/true);
  RestoreMessageRow(door);
}

BetJudgement JudgeBetEntry(std::string_view entry, std::int32_t cash) {
  const double rounded = RoundHalfEven(ReadNumber(entry));
  // An exponent can make an entry like 9E9 too large for any bet to hold; the house refuses it
  // as it refuses every amount above the maximum.
  if (!std::isfinite(rounded) || rounded > std::numeric_limits<std::int32_t>::max() ||
      rounded < std::numeric_limits<std::int32_t>::min()) {
    return {BetVerdict::kAboveMaximum, std::nullopt};
  }
  const auto amount = static_cast<std::int32_t>(rounded);
  if (amount > kTableMaximum) return {BetVerdict::kAboveMaximum, amount};
  if (amount > cash) return {BetVerdict::kTooLittleCash, amount};
  return {BetVerdict::kAccepted, amount};
}

void EnterBet(Door& door) {
  SessionState& s = door.s;
  for (;;) {
    door.GotoXY(kBetColumn, kBetRow);
    door.SendText(kBetField);
    const std::string entry = door.InputField(kBetLength, kBetColumn, kBetRow);
    const BetJudgement judgement = JudgeBetEntry(entry, s.Cash);
    // A refused amount stands as the bet while the prompt repeats; no spin can happen before
    // a new entry replaces it.
    if (judgement.amount) s.Bet = *judgement.amount;
    switch (judgement.verdict) {
      case BetVerdict::kAccepted:
        return;
      case BetVerdict::kAboveMaximum:
        ShowRowMessage(door, row_message::kAboveMaximum);
        break;
      case BetVerdict::kTooLittleCash:
        ShowRowMessage(door, row_message::kTooLittleCash);
        break;
    }
  }
}

void MaximumBet(SessionState& s) {
  s.Bet = s.Cash > kTableMaximum ? kTableMaximum : s.Cash;
}

AfterPlay Play(Door& door) {
  SessionState& s = door.s;
  if (s.Bet == 0) {
    ShowRowMessage(door, row_message::kNoBet);
    return AfterPlay::kMenuTuneStep;
  }
  if (s.TurnsLeft <= 0) {
    ShowRowMessage(door, row_message::kNoTurns);
    return AfterPlay::kMenuWait;
  }
  s.Played = true;
  if (s.Cash >= s.Bet) {
    // The spin counts from the moment it starts: a caller who hangs up during it keeps it,
    // finished unseen, with this count.
    s.TurnsLeft -= 1;
    s.SpinsToday += 1;
    s.SpinsTotal += 1;
    SpinReels(door);
    door.GotoXY(73, 22);
    door.SendText(std::string(kTurnsLeftColour) + PlainNumber(s.TurnsLeft) + "  ");
  } else {
    // The bet stays: the caller must lower it with B or M.
    ShowRowMessage(door, row_message::kTooLittleCash);
  }
  return AfterPlay::kEventTest;
}

}  // namespace corvreel
