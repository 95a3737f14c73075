/*
 * Keeps one packet file per member board in a league folder: this month's, last month's, or a held
 * folder for the next month. Beside each packet sits a ".taken" file with this board's signature
 * over the bytes. Every read checks the packet again, first against its board's signature and then
 * against this board's word. A packet believed only on that word is marked old_line. JudgePacket
 * weighs arriving bytes against what ReadKept returns, KeepPacket writes the word before the
 * packet, TurnMonth moves this month's files to last month's and prunes the rest, and LeagueTopTen
 * merges the kept rows.
 */
#include "league/standings.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/file_ops.h"

namespace corvreel::league {
namespace {

namespace fs = std::filesystem;

// Beside each kept packet: this board's signature on "CORVREEL-TAKEN 1", a line end and the
// packet's bytes, made when it took them.
constexpr std::string_view kWordExtension = ".taken";
// This header differs from a packet's first line, so a packet signature by this board can never
// stand in for a word.
constexpr std::string_view kWordHeader = "CORVREEL-TAKEN 1\n";
// 4 for "sig ", 128 hex digits and one LF make 133 bytes, and a word file must be exactly that.
constexpr std::size_t kMaxWordBytes = 4 + 2 * kSignatureBytes + 1;

fs::path WordFile(const fs::path& kept) {
  fs::path word = kept;
  return word.replace_extension(kWordExtension);
}

std::string WordMessage(std::string_view bytes) {
  return std::string(kWordHeader) + std::string(bytes);
}

// Whether this board gave its word for `bytes` when it took them, under its own member line.
bool OnThisBoardsWord(const fs::path& kept, std::string_view bytes, const LeagueConfig& config) {
  // The word is checked under this board's current member key; a board missing from its own member
  // list believes no word.
  const Member* self = config.Find(config.address);
  // The exact size, the "sig " start and the final LF together leave room for nothing but the 128
  // digits.
  const auto text = ReadAtMost(WordFile(kept), kMaxWordBytes);
  if (!self || !text || text->size() != kMaxWordBytes || !text->starts_with("sig ") ||
      !text->ends_with('\n')) {
    return false;
  }
  // FromHex fails on any digit that is not hex.
  const auto signature = FromHex(text->substr(4, 2 * kSignatureBytes), kSignatureBytes);
  return signature && Verify(WordMessage(bytes), *signature, self->key);
}

// The packet kept in `file` for `member`, whatever its month, when it is believed.
std::optional<Kept> ReadOne(const fs::path& file, const LeagueConfig& config,
                            const Member& member) {
  const auto bytes = ReadAtMost(file, kMaxPacketBytes);
  if (!bytes) return std::nullopt;
  Kept kept;
  PacketRead read = ReadPacket(*bytes, config.members);
  // The word is consulted only when the board's own signature fails, and a packet taken on the
  // word is marked as under the old line.
  if (!read.packet && OnThisBoardsWord(file, *bytes, config)) {
    read = ReadPacketOnTrust(*bytes, config.members);
    kept.old_line = true;
  }
  // The file is named by member, so a packet copied under another board's name, or one for another
  // league, is not believed.
  if (!read.packet || read.packet->board != member.address ||
      read.packet->league != config.league) {
    return std::nullopt;
  }
  kept.packet = std::move(*read.packet);
  return kept;
}

// The word goes first; a packet left without its word is then believed only on its own signature.
void Remove(const fs::path& file) {
  fs::remove(WordFile(file));
  fs::remove(file);
}

}  // namespace

Judged JudgePacket(std::string_view bytes, const LeagueConfig& config, std::string_view month,
                   const std::vector<Kept>& kept, const std::vector<Kept>& held) {
  // An arriving packet must carry a good signature under its board's present line; this board's
  // word plays no part here.
  PacketRead read = ReadPacket(bytes, config.members);
  if (!read.packet) return {Verdict::kBad, read.fault, std::nullopt};
  Packet& packet = *read.packet;
  if (packet.league != config.league) {
    return {Verdict::kOtherLeague, "for the league " + packet.league, std::nullopt};
  }
  // This board's own packet coming back through the mail is ignored as older.
  if (packet.board == config.address) {
    return {Verdict::kOlder, "this board's own packet came back", std::nullopt};
  }
  // For example, with month "2026-12" a packet for "2027-01" is weighed against the held packets.
  const bool next_month = packet.month == MonthAfter(month, 1);
  if (packet.month != month && !next_month) {
    return {Verdict::kOtherMonth, "for the month " + packet.month, std::nullopt};
  }
  // The sequence is compared only with the same board's entry for the packet's month. An old_line
  // entry never blocks, so a present-line packet replaces it. An equal sequence, such as
  // 20261213104500 against 20261213104500, counts as older.
  for (const Kept& old : next_month ? held : kept) {
    if (old.packet.board == packet.board && !old.old_line &&
        packet.sequence <= old.packet.sequence) {
      return {Verdict::kOlder,
              "sequence " + std::to_string(packet.sequence) + " not above " +
                  std::to_string(old.packet.sequence),
              std::nullopt};
    }
  }
  return {next_month ? Verdict::kHeld : Verdict::kAccepted, "", std::move(packet)};
}

// The folder name is paths::kHeld, a slash and the month.
std::string HeldFolder(std::string_view month) {
  return std::string(paths::kHeld) + "/" + std::string(month);
}

std::vector<Kept> ReadKept(const fs::path& dir, const LeagueConfig& config, std::string_view month,
                           std::string_view folder) {
  std::vector<Kept> kept;
  for (const Member& member : config.members) {
    auto one = ReadOne(KeptPath(dir, folder, member.address), config, member);
    // ReadOne ignores the month, so a file left over from another month is skipped here.
    if (one && one->packet.month == month) kept.push_back(std::move(*one));
  }
  return kept;
}

std::vector<Packet> KeptPackets(const fs::path& dir, const LeagueConfig& config,
                                std::string_view month, std::string_view folder) {
  std::vector<Packet> packets;
  for (Kept& kept : ReadKept(dir, config, month, folder)) packets.push_back(std::move(kept.packet));
  return packets;
}

fs::path KeptPath(const fs::path& dir, std::string_view folder, const FtnAddress& board) {
  return dir / std::string(paths::kFolder) / std::string(folder) /
         (AddressKey(board) + std::string(kPacketExtension));
}

void GiveWord(const fs::path& kept, std::string_view bytes, const SecretSeed* seed) {
  const fs::path word = WordFile(kept);
  // Should the packet not follow, a word for other bytes is worth nothing.
  if (seed) {
    WriteFileAtomically(word, "sig " + HexText(Sign(WordMessage(bytes), *seed)) + "\n",
                        word.filename().string());
  } else {
    // Without a seed the old word is removed, so the new packet stands only on its board's
    // signature.
    fs::remove(word);
  }
}

void KeepPacket(const fs::path& dir, const FtnAddress& board, std::string_view bytes,
                const SecretSeed* seed, std::string_view folder) {
  LeagueFolder(dir, folder);
  const fs::path file = KeptPath(dir, folder, board);
  // The word is in place before the packet; a crash between the two leaves a word that matches no
  // kept bytes.
  GiveWord(file, bytes, seed);
  WriteFileAtomically(file, bytes, file.filename().string());
}

void TurnMonth(const fs::path& dir, const LeagueConfig& config, std::string_view month) {
  // For example, a month of "2027-01" gives "2026-12".
  const std::string last = MonthAfter(month, -1);
  LeagueFolder(dir, paths::kLast);
  for (const Member& member : config.members) {
    const fs::path old = KeptPath(dir, paths::kLast, member.address);
    const auto kept_last = ReadOne(old, config, member);
    // A last-month file stays only when it is believed and is for the month before; anything else
    // goes with its word.
    if (!kept_last || kept_last->packet.month != last) Remove(old);

    const fs::path now = KeptPath(dir, paths::kBoards, member.address);
    const auto kept_now = ReadOne(now, config, member);
    if (kept_now && kept_now->packet.month == last) {
      // Each moved with both folders flushed: after a power cut the packet stands in one of
      // them (in both at worst, and the turn done again moves it over its copy).
      if (fs::exists(WordFile(now))) {
        // The word moves with its packet. When there is no word, the one in the last folder is
        // removed instead, so a word never outlives the packet it was given for.
        RenameDurably(WordFile(now), WordFile(old), WordFile(old).filename().string());
      } else {
        fs::remove(WordFile(old));
      }
      RenameDurably(now, old, old.filename().string());
    } else if (!kept_now || kept_now->packet.month != month) {
      Remove(now);
    }
  }
  // Packets held for a month that has gone by without them being taken.
  const fs::path held = dir / std::string(paths::kFolder) / std::string(paths::kHeld);
  std::error_code error;
  // The error_code form ends the loop quietly when there is no held folder. "YYYY-MM" names sort
  // as text in time order, so with month "2027-01" the folder "2026-12" goes and "2027-01" stays.
  for (const fs::directory_entry& folder : fs::directory_iterator(held, error)) {
    if (folder.path().filename().string() < month) fs::remove_all(folder.path());
  }
}

std::vector<LeagueRow> LeagueTopTen(const std::vector<Packet>& kept, const LeagueConfig& config) {
  std::vector<LeagueRow> rows;
  for (const Packet& packet : kept) {
    // Packets of boards no longer in the member list are left out.
    const Member* member = config.Find(packet.board);
    if (!member) continue;
    for (const StandingRow& row : packet.rows) {
      // Rows with no spin played are skipped.
      if (row.spins > 0) rows.push_back({row.alias, row.money, row.spins, member->name});
    }
  }
  // The stable sort keeps equal money in input order: the member list's order from ReadKept, then
  // each packet's own row order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const LeagueRow& a, const LeagueRow& b) { return a.money > b.money; });
  // Only the first kLeagueRows, ten, are kept.
  if (rows.size() > kLeagueRows) rows.resize(kLeagueRows);
  return rows;
}

}  // namespace corvreel::league
