#include "league/league_run.h"

#include <algorithm>

#include "league/league_files.h"
#include "league/outbound.h"
#include "league/packet.h"
#include "league/standings.h"
#include "platform/ascii_case.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "records/sanitise.h"

namespace corvreel::league {
namespace {

namespace fs = std::filesystem;

std::uint64_t ReadSequence(const fs::path& dir) {
  const auto path = LeaguePath(dir, paths::kSequence);
  std::error_code error;
  if (!fs::exists(path, error)) return 0;
  const std::string text = ReadWholeFile(path, std::string(paths::kSequence));
  std::uint64_t value = 0;
  for (const char c : text.substr(0, 19)) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// This league's packets in the inbound, by name, at most kMaxPacketsPerSync.
std::vector<fs::path> ArrivedPackets(const LeagueConfig& config) {
  const std::string prefix = LeagueTag(config.league) + "-";
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(config.inbound, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = Lower(it->path().filename().string());
    if (name.starts_with(prefix) && name.ends_with(kPacketExtension)) found.push_back(it->path());
    if (found.size() == 16 * kMaxPacketsPerSync) break;  // a flood is taken a part at a time
  }
  std::sort(found.begin(), found.end());
  if (found.size() > kMaxPacketsPerSync) found.resize(kMaxPacketsPerSync);
  return found;
}

// Moves a refused packet to league/bad under a safe name that is not taken yet.
fs::path MoveAside(const fs::path& dir, const fs::path& packet) {
  std::string name = SanitiseName(packet.filename().string());
  std::replace(name.begin(), name.end(), ' ', '_');
  if (name.empty() || name.starts_with(".")) name = "packet" + name;
  const fs::path bad = LeagueFolder(dir, paths::kBad);
  fs::path target = bad / name;
  for (int n = 1; fs::exists(target) && n < 1000; ++n)
    target = bad / (name + "." + std::to_string(n));
  std::error_code error;
  fs::rename(packet, target, error);
  if (error) {  // another file system: copied, then removed
    fs::copy_file(packet, target, fs::copy_options::overwrite_existing);
    fs::remove(packet);
  }
  return target;
}

}  // namespace

std::uint64_t NextSequence(std::uint64_t last, Clock& clock) {
  const std::string date = clock.DateText();  // MM-DD-YYYY
  const std::string time = clock.TimeText();  // HH:MM:SS
  std::uint64_t stamp = 0;
  if (date.size() == 10 && time.size() == 8) {
    const std::string digits = date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) +
                               time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2);
    for (const char c : digits) {
      if (c < '0' || c > '9') return last + 1;
      stamp = stamp * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  return std::max(last + 1, stamp);
}

SendResult SendStandings(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                         std::string_view month, const std::vector<LocalRow>& top_ten,
                         double lock_wait) {
  SendResult result;
  const SecretRead secret = ReadSecret(config.secret);
  if (!secret.seed) {
    result.fault = "no standings sent: secret key " + secret.fault;
    LogLine(dir, clock, result.fault);
    return result;
  }
  const auto lock = LockLeague(dir, clock, lock_wait);
  if (!lock) {
    result.fault = "no standings sent: another node held the league's lock";
    LogLine(dir, clock, result.fault);
    return result;
  }
  ForgetOtherMonths(dir, config, month);
  Packet packet{config.league, config.address, std::string(month), 0, {}};
  packet.sequence = NextSequence(ReadSequence(dir), clock);
  WriteFileAtomically(LeaguePath(dir, paths::kSequence), std::to_string(packet.sequence) + "\n",
                      std::string(paths::kSequence));
  for (const LocalRow& row : top_ten) {
    if (packet.rows.size() == kMaxRows) break;
    packet.rows.push_back(
        {row.alias, row.money, std::clamp<std::int64_t>(row.spins, 0, kMaxSpins)});
  }
  const std::string bytes = SignedPacket(packet, *secret.seed);
  KeepPacket(dir, config.address, bytes);
  const std::string name = LeagueTag(config.league) + "-" + AddressKey(config.address) + "-" +
                           std::to_string(packet.sequence) + std::string(kPacketExtension);
  QueueForMembers(dir, config, bytes, name);
  result.waiting = FlushPending(dir, config);
  WriteLeaguePages(dir, config, month);
  result.sent = true;
  return result;
}

SyncResult SyncLeague(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                      double lock_wait) {
  SyncResult result;
  const std::string month = MonthOfDate(clock.DateText());
  const std::vector<fs::path> arrived = ArrivedPackets(config);
  std::error_code error;
  const bool waiting =
      !fs::is_empty(dir / std::string(paths::kFolder) / std::string(paths::kPending), error) &&
      !error;
  if (arrived.empty() && !waiting) return result;

  const auto lock = LockLeague(dir, clock, lock_wait);
  if (!lock) {
    result.busy = true;
    return result;
  }
  ForgetOtherMonths(dir, config, month);
  std::vector<Packet> kept = KeptPackets(dir, config, month);
  for (const fs::path& file : arrived) {
    const std::string name = SanitiseName(file.filename().string());
    const auto bytes = ReadAtMost(file, kMaxPacketBytes);
    if (!bytes) continue;  // gone already, or no ordinary file: left alone
    Judged judged = bytes->size() > kMaxPacketBytes
                        ? Judged{Verdict::kBad, "larger than a packet can be", std::nullopt}
                        : JudgePacket(*bytes, config, month, kept);
    switch (judged.verdict) {
      case Verdict::kAccepted: {
        const Packet& packet = *judged.packet;
        KeepPacket(dir, packet.board, *bytes);
        std::erase_if(kept, [&](const Packet& old) { return old.board == packet.board; });
        kept.push_back(packet);
        fs::remove(file, error);
        ++result.accepted;
        break;
      }
      case Verdict::kOlder:
      case Verdict::kOtherMonth:
      case Verdict::kOtherLeague:
        LogLine(dir, clock, "ignored packet " + name + ": " + judged.why);
        fs::remove(file, error);
        ++result.ignored;
        break;
      case Verdict::kBad: {
        const fs::path aside = MoveAside(dir, file);
        LogLine(dir, clock,
                "bad packet " + name + ": " + judged.why + "; moved to league/bad/" +
                    aside.filename().string());
        ++result.bad;
        break;
      }
    }
  }
  FlushPending(dir, config);
  if (result.accepted > 0 || !FindFile(dir, paths::kBulletin)) {
    WriteLeaguePages(dir, config, month);
  }
  return result;
}

void WriteLeaguePages(const fs::path& dir, const LeagueConfig& config, std::string_view month) {
  const std::vector<LeagueRow> rows = LeagueTopTen(KeptPackets(dir, config, month), config);
  const auto path = [&](std::string_view name) {
    const auto found = FindFile(dir, name);
    return found ? *found : dir / std::string(name);
  };
  WriteFileAtomically(path(paths::kBulletin), LeagueBulletin(config.league, rows),
                      std::string(paths::kBulletin));
  WriteFileAtomically(path(paths::kLeaguePage), LeaguePage(config.league, month, rows),
                      std::string(paths::kLeaguePage));
}

void WriteScoreboardPage(const fs::path& dir, const std::vector<LocalRow>& rows) {
  WriteFileAtomically(dir / std::string(paths::kScoreboardPage), ScoreboardPage(rows),
                      std::string(paths::kScoreboardPage));
}

KeygenResult MakeKeyFile(const fs::path& file) {
  const KeyPair pair = NewKeyPair();
  try {
    if (!CreateNewFile(file, HexText(pair.seed) + "\n", 0600, file.filename().string())) {
      return {"", file.string() + ": a key is there already; it is kept"};
    }
  } catch (const std::exception& failure) {
    return {"", file.string() + ": " + failure.what()};
  }
  return {HexText(pair.public_key), ""};
}

}  // namespace corvreel::league
