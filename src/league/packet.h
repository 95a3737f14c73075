// A board's standings as they travel between boards: a small signed text.
//
//   CORVREEL-LEAGUE 1
//   league Corvanta Cup
//   board 21:1/100
//   month 2026-12
//   sequence 20261213104500
//   row 25300 212 LUCKY JANE          money, spins, alias; up to ten, richest first
//   sig <128 hexadecimal digits>      the board's signature on every byte before this line
//
// Every line ends with LF alone. The sequence only grows from one packet of a board to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"
#include "league/league_config.h"
#include "league/signing.h"

namespace corvreel::league {

inline constexpr std::size_t kMaxPacketBytes = 4096;
inline constexpr std::size_t kMaxRows = 10;
inline constexpr std::size_t kMaxAliasBytes = 20;  // as the door keeps an alias; longer ones cut
inline constexpr std::int64_t kMaxSpins = 99'999'999;
inline constexpr std::string_view kPacketExtension = ".crl";

struct StandingRow {
  std::string alias;  // made safe: no control bytes, commas or quotes; at most 20 bytes
  std::int32_t money = 0;
  std::int64_t spins = 0;
};

struct Packet {
  std::string league;
  FtnAddress board;
  std::string month;  // "YYYY-MM"
  std::uint64_t sequence = 0;
  std::vector<StandingRow> rows;
};

// The signed text of a packet.
std::string SignedPacket(const Packet& packet, const SecretSeed& seed);

struct PacketRead {
  std::optional<Packet> packet;
  std::string fault;  // why the bytes are no packet of a member, in a few words
};

// Reads a packet and checks its signature against the member list. A packet whose board is no
// member, whose signature is wrong, or whose bytes are not exactly a packet's gives a fault.
PacketRead ReadPacket(std::string_view bytes, const std::vector<Member>& members);

// Reads a packet as ReadPacket does but leaves its signature unchecked: for a packet kept on
// this board's own word that it was good when taken (league/standings.h).
PacketRead ReadPacketOnTrust(std::string_view bytes, const std::vector<Member>& members);

// "MM-DD-YYYY" to "YYYY-MM"; empty when the date is no such text.
std::string MonthOfDate(std::string_view date);

// The month `months` after "YYYY-MM" (before it when negative); empty when there is none.
std::string MonthAfter(std::string_view month, int months);

}  // namespace corvreel::league
