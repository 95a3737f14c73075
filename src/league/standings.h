// The league's standings: the newest packet of each board for the month, kept as it arrived
// (signed), and the league's top ten made from them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_config.h"
#include "league/packet.h"

namespace corvreel::league {

inline constexpr std::size_t kLeagueRows = 10;

// One row of the league's board.
struct LeagueRow {
  std::string alias;
  std::int32_t money = 0;
  std::int64_t spins = 0;
  std::string board;  // the board's name from the member list
};

// What becomes of a packet that arrived.
enum class Verdict {
  kAccepted,     // newer than what is kept of its board: kept instead
  kOlder,        // a sequence number not above the one kept: ignored
  kOtherMonth,   // ignored
  kOtherLeague,  // ignored
  kBad,          // no packet of a member: moved aside
};

struct Judged {
  Verdict verdict = Verdict::kBad;
  std::string why;
  std::optional<Packet> packet;
};

// Judges the bytes of an arrived packet for `month` against what is kept.
Judged JudgePacket(std::string_view bytes, const LeagueConfig& config, std::string_view month,
                   const std::vector<Packet>& kept);

// The packets kept for `month`, one per board, in the member list's order; each read back and
// checked again, so a file changed on disk is not believed.
std::vector<Packet> KeptPackets(const std::filesystem::path& dir, const LeagueConfig& config,
                                std::string_view month);

// Keeps a packet's bytes as its board's standings (replaced whole). Run under the league's lock.
void KeepPacket(const std::filesystem::path& dir, const FtnAddress& board, std::string_view bytes);

// Removes what is kept from months other than `month`: the standings start afresh with it.
void ForgetOtherMonths(const std::filesystem::path& dir, const LeagueConfig& config,
                       std::string_view month);

// The league's top ten: every kept row with a spin played, richest first; equal money in the
// member list's order, then in the board's own order.
std::vector<LeagueRow> LeagueTopTen(const std::vector<Packet>& kept, const LeagueConfig& config);

}  // namespace corvreel::league
