#include "league/standings.h"

#include <algorithm>

#include "league/league_files.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"

namespace corvreel::league {
namespace {

namespace fs = std::filesystem;

fs::path KeptFile(const fs::path& dir, const FtnAddress& board) {
  return LeagueFolder(dir, paths::kBoards) / (AddressKey(board) + std::string(kPacketExtension));
}

}  // namespace

Judged JudgePacket(std::string_view bytes, const LeagueConfig& config, std::string_view month,
                   const std::vector<Packet>& kept) {
  PacketRead read = ReadPacket(bytes, config.members);
  if (!read.packet) return {Verdict::kBad, read.fault, std::nullopt};
  Packet& packet = *read.packet;
  if (packet.league != config.league) {
    return {Verdict::kOtherLeague, "for the league " + packet.league, std::nullopt};
  }
  if (packet.board == config.address) {
    return {Verdict::kOlder, "this board's own packet came back", std::nullopt};
  }
  if (packet.month != month) {
    return {Verdict::kOtherMonth, "for the month " + packet.month, std::nullopt};
  }
  for (const Packet& old : kept) {
    if (old.board == packet.board && packet.sequence <= old.sequence) {
      return {Verdict::kOlder,
              "sequence " + std::to_string(packet.sequence) + " not above " +
                  std::to_string(old.sequence),
              std::nullopt};
    }
  }
  return {Verdict::kAccepted, "", std::move(packet)};
}

std::vector<Packet> KeptPackets(const fs::path& dir, const LeagueConfig& config,
                                std::string_view month) {
  std::vector<Packet> kept;
  for (const Member& member : config.members) {
    const auto bytes = ReadAtMost(KeptFile(dir, member.address), kMaxPacketBytes);
    if (!bytes) continue;
    PacketRead read = ReadPacket(*bytes, config.members);
    if (read.packet && read.packet->board == member.address &&
        read.packet->league == config.league && read.packet->month == month) {
      kept.push_back(std::move(*read.packet));
    }
  }
  return kept;
}

void KeepPacket(const fs::path& dir, const FtnAddress& board, std::string_view bytes) {
  const fs::path file = KeptFile(dir, board);
  WriteFileAtomically(file, bytes, file.filename().string());
}

void ForgetOtherMonths(const fs::path& dir, const LeagueConfig& config, std::string_view month) {
  for (const Member& member : config.members) {
    const fs::path file = KeptFile(dir, member.address);
    const auto bytes = ReadAtMost(file, kMaxPacketBytes);
    if (!bytes) continue;
    const PacketRead read = ReadPacket(*bytes, config.members);
    if (!read.packet || read.packet->month != month) fs::remove(file);
  }
}

std::vector<LeagueRow> LeagueTopTen(const std::vector<Packet>& kept, const LeagueConfig& config) {
  std::vector<LeagueRow> rows;
  for (const Packet& packet : kept) {
    const Member* member = config.Find(packet.board);
    if (!member) continue;
    for (const StandingRow& row : packet.rows) {
      if (row.spins > 0) rows.push_back({row.alias, row.money, row.spins, member->name});
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const LeagueRow& a, const LeagueRow& b) { return a.money > b.money; });
  if (rows.size() > kLeagueRows) rows.resize(kLeagueRows);
  return rows;
}

}  // namespace corvreel::league
