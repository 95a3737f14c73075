#include "league/league_run.h"

#include <algorithm>

#include "league/inbound.h"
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

// The month the pages were last written for, empty when they never were.
std::string PagesMonth(const fs::path& dir) {
  const auto bytes = ReadAtMost(dir / std::string(paths::kFolder) / std::string(paths::kPages), 16);
  return bytes ? std::string(bytes->substr(0, bytes->find('\n'))) : std::string();
}

// Packets ignored in a sync, told of in one line.
struct Ignored {
  int count = 0;
  std::string first;
  void Log(const fs::path& dir, Clock& clock) const {
    if (count > 0) {
      LogLine(dir, clock,
              std::to_string(count) + " packets ignored (already had or not for this month or " +
                  "league); the first: " + first);
    }
  }
};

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
  const SecretRead secret = ReadBoardSecret(config);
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
  QueueForMembers(dir, config, bytes,
                  PacketFileName(config.league, config.address, packet.sequence), config.address);
  result.waiting = FlushPending(dir, config, clock);
  WriteLeaguePages(dir, config, month);
  result.sent = true;
  return result;
}

SyncResult SyncLeague(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                      double lock_wait, bool in_visit) {
  SyncResult result;
  const std::string month = MonthOfDate(clock.DateText());
  const std::vector<Arrival> arrived =
      ListArrivals(config, in_visit ? kMaxArrivalsPerVisit : kMaxArrivalsPerSync);
  std::error_code error;
  const bool waiting =
      !fs::is_empty(dir / std::string(paths::kFolder) / std::string(paths::kPending), error) &&
      !error;
  const std::string pages_month = PagesMonth(dir);
  const bool month_turned = !pages_month.empty() && pages_month != month;
  if (arrived.empty() && !waiting && !month_turned) return result;

  const auto lock = LockLeague(dir, clock, lock_wait);
  if (!lock) {
    result.busy = true;
    return result;
  }
  ForgetOtherMonths(dir, config, month);
  std::vector<Packet> kept = KeptPackets(dir, config, month);
  Refusals refused(dir);
  Ignored ignored;
  for (const Arrival& arrival : arrived) {
    const std::optional<std::string> bytes =
        arrival.ordinary ? ReadAtMost(arrival.path, kMaxPacketBytes) : std::nullopt;
    if (!bytes) {  // gone already, or no ordinary file: never opened
      if (fs::exists(fs::symlink_status(arrival.path, error))) refused.SetAside(arrival.path);
      continue;
    }
    Judged judged = JudgePacket(*bytes, config, month, kept);
    switch (judged.verdict) {
      case Verdict::kAccepted: {
        const Packet& packet = *judged.packet;
        KeepPacket(dir, packet.board, *bytes);
        if (config.IsHub()) {  // relayed as it came, its signature and all
          QueueForMembers(dir, config, *bytes,
                          PacketFileName(config.league, packet.board, packet.sequence),
                          packet.board);
        }
        std::erase_if(kept, [&](const Packet& old) { return old.board == packet.board; });
        kept.push_back(packet);
        fs::remove(arrival.path, error);
        ++result.accepted;
        break;
      }
      case Verdict::kOlder:
      case Verdict::kOtherMonth:
      case Verdict::kOtherLeague:
        if (ignored.count++ == 0) {
          ignored.first = SanitiseName(arrival.path.filename().string()) + ": " + judged.why;
        }
        fs::remove(arrival.path, error);
        ++result.ignored;
        break;
      case Verdict::kBad:
        refused.Refuse(arrival.path, *bytes, judged.why);
        break;
    }
  }
  result.bad = refused.count();
  ignored.Log(dir, clock);
  refused.Log(clock);
  result.waiting = FlushPending(dir, config, clock);
  if (result.accepted > 0 || month_turned || !FindFile(dir, paths::kBulletin)) {
    WriteLeaguePages(dir, config, month);
  }
  return result;
}

int HandOnWaiting(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                  double lock_wait) {
  const auto lock = LockLeague(dir, clock, lock_wait);
  return lock ? FlushPending(dir, config, clock) : 0;
}

void WriteLeaguePages(const fs::path& dir, const LeagueConfig& config, std::string_view month) {
  const std::vector<LeagueRow> rows = LeagueTopTen(KeptPackets(dir, config, month), config);
  const auto path = [&](std::string_view name) {
    const auto found = FindFile(dir, name);
    return found ? *found : dir / std::string(name);
  };
  WriteFileAtomically(path(paths::kBulletin), LeagueBulletin(config.league, month, rows),
                      std::string(paths::kBulletin));
  WriteFileAtomically(path(paths::kLeaguePage), LeaguePage(config.league, month, rows),
                      std::string(paths::kLeaguePage));
  if (PagesMonth(dir) != month) {
    WriteFileAtomically(LeaguePath(dir, paths::kPages), std::string(month) + "\n",
                        std::string(paths::kPages));
  }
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
