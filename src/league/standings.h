// The league's standings: the newest packet of each board for the month, kept as it arrived
// (signed) with this board's word that it was good when taken; last month's, kept at the month's
// turn; the next month's, held until this board's month turns; and the league's top ten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_config.h"
#include "league/league_files.h"
#include "league/packet.h"

namespace corvreel::league {

inline constexpr std::size_t kLeagueRows = 10;

// One row of the league's board.
struct LeagueRow {
  std::string alias;
  std::int32_t money = 0;
  std::int64_t spins = 0;
  std::string board;  // the board's name from the member list, whole
};

// What becomes of a packet that arrived.
enum class Verdict {
  kAccepted,     // newer than what is kept of its board: kept instead
  kHeld,         // for the month after this one and newer than what is held of its board: held
  kOlder,        // a sequence number not above the one kept (or held): ignored
  kOtherMonth,   // ignored
  kOtherLeague,  // ignored
  kBad,          // no packet of a member: moved aside
};

// A packet kept on this board.
struct Kept {
  Packet packet;
  // Signed under its board's member line as it was before it changed (a key retired): believed
  // on this board's word, given when it was taken, until a packet under the new line comes or
  // the month ends.
  bool old_line = false;
};

struct Judged {
  Verdict verdict = Verdict::kBad;
  std::string why;
  std::optional<Packet> packet;
};

// Judges the bytes of an arrived packet for `month` against what is kept for it and what is held
// for the month after it. A packet under a board's present line replaces one kept under its old
// line whatever their sequence numbers.
Judged JudgePacket(std::string_view bytes, const LeagueConfig& config, std::string_view month,
                   const std::vector<Kept>& kept, const std::vector<Kept>& held = {});

// The folder in league/ where packets for `month` are held until this board's month turns.
std::string HeldFolder(std::string_view month);

// The packets kept in the league's `folder` (boards: this month's; last: last month's; a held
// folder) for `month`, one per board, in the member list's order; each read back and checked
// again (its board's signature under the member line, or this board's word), so that a file
// changed on disk is not believed.
std::vector<Kept> ReadKept(const std::filesystem::path& dir, const LeagueConfig& config,
                           std::string_view month, std::string_view folder = paths::kBoards);
// The same packets alone.
std::vector<Packet> KeptPackets(const std::filesystem::path& dir, const LeagueConfig& config,
                                std::string_view month, std::string_view folder = paths::kBoards);

// Keeps a packet's bytes in `folder` as its board's (replaced whole), with this board's word for
// them when its secret `seed` is given. Run under the league's lock.
void KeepPacket(const std::filesystem::path& dir, const FtnAddress& board, std::string_view bytes,
                const SecretSeed* seed, std::string_view folder = paths::kBoards);

// Where `board`'s packet is kept in the league's `folder`; nothing is made by naming it.
std::filesystem::path KeptPath(const std::filesystem::path& dir, std::string_view folder,
                               const FtnAddress& board);

// This board's word for the packet `bytes` about to be kept at `kept` (KeptPath), given with its
// secret `seed`, or taken away when there is none. Written before the packet is put in place.
void GiveWord(const std::filesystem::path& kept, std::string_view bytes, const SecretSeed* seed);

// Turns what is kept to `month`: the standings kept for the month before it become last month's,
// and everything else older goes. Packets held for `month` stay for the sync to take. Run under
// the league's lock.
void TurnMonth(const std::filesystem::path& dir, const LeagueConfig& config,
               std::string_view month);

// The league's top ten: every kept row with a spin played, richest first; equal money in the
// member list's order, then in the board's own order.
std::vector<LeagueRow> LeagueTopTen(const std::vector<Packet>& kept, const LeagueConfig& config);

}  // namespace corvreel::league
