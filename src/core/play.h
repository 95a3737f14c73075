// Money and play at the machine: the bet prompt (key B), the maximum bet (key M), the play
// (Enter or blank), and the short messages of the message row that refuse them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "terminal/door.h"
#include "terminal/game_state.h"

namespace corvreel {

inline constexpr std::int32_t kTableMaximum = 10000;  // dollars; the largest bet the house takes
inline constexpr double kRowMessageSeconds = 2.0;     // how long a refusal stays on the row

// The refusals, each exactly the 31 columns between the message row's bars.
namespace row_message {
inline constexpr std::string_view kAboveMaximum = "  SORRY $10,000 IS MAXIMUM BET ";
inline constexpr std::string_view kTooLittleCash = " BUT, YOU DON'T HAVE THAT MUCH ";
inline constexpr std::string_view kNoBet = "  SORRY, YOU MUST PLACE A BET! ";
inline constexpr std::string_view kNoTurns = " SORRY NO TURNS LEFT FOR TODAY ";
}  // namespace row_message

// Redraws the empty message row with the machine number in its window.
void RestoreMessageRow(Door& door);

// Shows a 31-column text on the message row between a red and a bright red bar, leaves it up
// for two seconds (a key on the sysop's keyboard takes it down sooner), then restores the row.
void ShowRowMessage(Door& door, std::string_view text);

// What a typed bet comes to against the cash on hand.
enum class BetVerdict { kAccepted, kAboveMaximum, kTooLittleCash };
struct BetJudgement {
  BetVerdict verdict = BetVerdict::kAccepted;
  std::optional<std::int32_t> amount;  // the whole dollars read; none when they cannot be held
};
BetJudgement JudgeBetEntry(std::string_view entry, std::int32_t cash);

// Key B: asks for a bet until the house and the cash allow it. An empty entry means no bet.
void EnterBet(Door& door);

// Key M: bets as much as the table and the cash allow.
void MaximumBet(SessionState& s);

// Where the menu goes on after the play key.
enum class AfterPlay { kMenuTuneStep, kMenuWait, kEventTest };

// Enter or blank: plays one spin with the bet, or says why not. Every attempt that got past
// the bet and the day's turns goes on to the event test, even when the cash fell short.
AfterPlay Play(Door& door);

}  // namespace corvreel
