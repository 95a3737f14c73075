/*
 * Runs the league's work for a node: sending this board's standings, taking in what arrived,
 * passing on what waits, and rewriting BLTL. and league.html. SendStandings and SyncLeague each
 * check first what they can without the league's lock, then take it. Once they hold it, they turn
 * the month when PAGES names another month, work through Intake, QueueForMembers and FlushPending,
 * and end by writing the pages. PAGES holds the month and a digest of the league's name and
 * members, so a new month or member list shows as pages to rewrite. SEQUENCE keeps the last number
 * sent.
 */
#include "league/league_run.h"

#include <algorithm>

#include "league/inbound.h"
#include "league/intake.h"
#include "league/league_files.h"
#include "league/outbound.h"
#include "league/packet.h"
#include "league/standings.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/files.h"

namespace corvreel::league {
namespace {

namespace fs = std::filesystem;

std::uint64_t ReadSequence(const fs::path& dir) {
  const auto path = LeaguePath(dir, paths::kSequence);
  std::error_code error;
  if (!fs::exists(path, error)) return 0;
  const std::string text = ReadWholeFile(path, std::string(paths::kSequence));
  std::uint64_t value = 0;
  // At most 19 digits are read, which always fits in 64 bits. Reading stops at the first
  // non-digit, such as the newline written after the number; a missing file gives 0.
  for (const char c : text.substr(0, 19)) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// What the pages were last written for: the month, then the fingerprint of the league's name and
// member list and of the pages' own make (so that a new make is written at once); empty when
// they never were.
constexpr std::string_view kPagesMake = "pages 2";

std::string PagesText(const LeagueConfig& config, std::string_view month) {
  std::string list = std::string(kPagesMake) + "\n" + config.league + "\n";
  for (const Member& member : config.members) {
    list += AddressText(member.address) + " " + HexText(member.key) + " " + member.name + "\n";
  }
  // The month stays readable on the first line for PagesMonth; everything else is only compared
  // through its digest.
  return std::string(month) + "\n" + Digest(list) + "\n";
}

std::string ReadPages(const fs::path& dir) {
  // Reads at most 64 bytes; a missing file gives an empty text, which SyncLeague takes as pages
  // never written.
  const auto bytes = ReadAtMost(dir / std::string(paths::kFolder) / std::string(paths::kPages), 64);
  return bytes ? *bytes : std::string();
}

std::string PagesMonth(const fs::path& dir) {
  const std::string pages = ReadPages(dir);
  return pages.substr(0, pages.find('\n'));
}

// The folder of packets held for `month`, there or not.
fs::path HeldPath(const fs::path& dir, std::string_view month) {
  return dir / std::string(paths::kFolder) / HeldFolder(month);
}

}  // namespace

std::uint64_t NextSequence(std::uint64_t last, Clock& clock) {
  const std::string date = clock.DateText();  // MM-DD-YYYY
  const std::string time = clock.TimeText();  // HH:MM:SS
  std::uint64_t stamp = 0;
  if (date.size() == 10 && time.size() == 8) {
    // Year, month, day, hour, minute and second in that order make a 14-digit number that grows
    // with time.
    const std::string digits = date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) +
                               time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2);
    for (const char c : digits) {
      if (c < '0' || c > '9') return last + 1;
      stamp = stamp * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  // Taking the larger of last + 1 and the stamp keeps numbers strictly rising: two sends in the
  // same second, or a clock set back, still get last + 1. A date or time of the wrong length
  // leaves the stamp at 0, so the result is last + 1 again.
  return std::max(last + 1, stamp);
}

SendResult SendStandings(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                         std::string_view month, const std::vector<LocalRow>& top_ten,
                         double lock_wait) {
  SendResult result;
  // The key is read before the lock is taken, so a board without a usable key never holds the lock
  // at all.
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
  const std::string now = MonthOfDate(clock.DateText());
  // The month is turned, under the lock, before the sequence and the packet are handled, as
  // SyncLeague also does.
  if (PagesMonth(dir) != now) TurnMonth(dir, config, now);
  Packet packet{config.league, config.address, std::string(month), 0, {}};
  packet.sequence = NextSequence(ReadSequence(dir), clock);
  // The number is stored before the packet goes out, so a later send never reuses it, even if this
  // one stops part way.
  WriteFileAtomically(LeaguePath(dir, paths::kSequence), std::to_string(packet.sequence) + "\n",
                      std::string(paths::kSequence));
  for (const LocalRow& row : top_ten) {
    if (packet.rows.size() == kMaxRows) break;
    packet.rows.push_back(
        {row.alias, row.money, std::clamp<std::int64_t>(row.spins, 0, kMaxSpins)});
  }
  const std::string bytes = SignedPacket(packet, *secret.seed);
  // Queued before it is kept: nothing is kept here that is not on its way to the members. A
  // visit that began before the month turned sends that month's last standings.
  QueueForMembers(dir, config, bytes,
                  PacketFileName(config.league, config.address, packet.sequence), config.address);
  // A packet for this month is kept with the current standings and one for the month just past
  // goes to last/. A packet for any other month is sent but not kept here.
  if (month == now) {
    KeepPacket(dir, config.address, bytes, &*secret.seed);
  } else if (month == MonthAfter(now, -1)) {
    KeepPacket(dir, config.address, bytes, &*secret.seed, paths::kLast);
  }
  // Also hands on packets that waited earlier while the mailer held a member's lock.
  result.waiting = FlushPending(dir, config, clock);
  WriteLeaguePages(dir, config, clock);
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
  // The pages are out of date when the month turned or the member list changed since they
  // were written; packets held for this month wait to be taken.
  const std::string pages = ReadPages(dir);
  // An empty PAGES means the pages were never written, which alone does not make them due.
  const bool pages_due = !pages.empty() && pages != PagesText(config, month);
  const bool held_due = fs::exists(HeldPath(dir, month), error);
  // With nothing to do the lock is never taken, so idle calls do not hold up other nodes.
  if (arrived.empty() && !waiting && !pages_due && !held_due) return result;

  const auto lock = LockLeague(dir, clock, lock_wait);
  if (!lock) {
    result.busy = true;
    return result;
  }
  const bool turned = PagesMonth(dir) != month;
  if (turned) TurnMonth(dir, config, month);
  // This board's word on what it takes, when its key can give it.
  const SecretRead secret = ReadBoardSecret(config);
  Intake intake(dir, config, month, secret.seed ? &*secret.seed : nullptr);
  // What was held for this month first: it is older than anything that comes for it now.
  for (const fs::directory_entry& held : fs::directory_iterator(HeldPath(dir, month), error)) {
    // Held packets are taken as relayed, and the folder is removed afterwards so none is taken
    // twice.
    if (held.is_regular_file(error)) intake.Take(held.path(), /*relayed=*/true);
  }
  fs::remove_all(HeldPath(dir, month), error);
  for (const Arrival& arrival : arrived) {
    if (!arrival.ordinary) {  // never opened
      // symlink_status does not follow a link, so a link, even a broken one, counts as there and
      // is set aside unopened. An entry already gone is skipped.
      if (fs::exists(fs::symlink_status(arrival.path, error))) {
        intake.SetAside(arrival.path);
      }
      continue;
    }
    intake.Take(arrival.path, /*relayed=*/false);
  }
  intake.Log(clock);
  result.accepted = intake.accepted();
  result.held = intake.held();
  result.ignored = intake.ignored();
  result.bad = intake.bad();
  result.waiting = FlushPending(dir, config, clock);
  // A missing bulletin is written even when nothing else changed.
  if (result.accepted > 0 || turned || ReadPages(dir) != PagesText(config, month) ||
      !FindFile(dir, paths::kBulletin)) {
    WriteLeaguePages(dir, config, clock);
  }
  return result;
}

int HandOnWaiting(const fs::path& dir, const LeagueConfig& config, Clock& clock, double lock_wait) {
  const auto lock = LockLeague(dir, clock, lock_wait);
  // Gives 0 when the lock was not got in time, the same as nothing handed on.
  return lock ? FlushPending(dir, config, clock) : 0;
}

void WriteLeaguePages(const fs::path& dir, const LeagueConfig& config, Clock& clock) {
  const std::string month = MonthOfDate(clock.DateText());
  const std::vector<Packet> kept = KeptPackets(dir, config, month);
  const std::vector<LeagueRow> rows = LeagueTopTen(kept, config);
  PageFacts facts;
  facts.board_totals = BoardTotals(kept, config);
  facts.made = UtcStamp(clock.DateText(), clock.TimeText());
  facts.last_month = MonthAfter(month, -1);
  facts.last_rows = LeagueTopTen(KeptPackets(dir, config, facts.last_month, paths::kLast), config);
  const auto path = [&](std::string_view name) {
    // A file that FindFile finds in the directory is overwritten under its own name; otherwise the
    // plain name is made in dir.
    const auto found = FindFile(dir, name);
    return found ? *found : dir / std::string(name);
  };
  WriteFileAtomically(path(paths::kBulletin), LeagueBulletin(config.league, month, rows),
                      std::string(paths::kBulletin));
  WriteFileAtomically(path(paths::kLeaguePage), LeaguePage(config.league, month, rows, facts),
                      std::string(paths::kLeaguePage));
  const std::string pages = PagesText(config, month);
  // PAGES is written last, after both pages, and only when it differs.
  if (ReadPages(dir) != pages) {
    WriteFileAtomically(LeaguePath(dir, paths::kPages), pages, std::string(paths::kPages));
  }
}

void WriteScoreboardPage(const fs::path& dir, const std::vector<LocalRow>& rows) {
  WriteFileAtomically(dir / std::string(paths::kScoreboardPage), ScoreboardPage(rows),
                      std::string(paths::kScoreboardPage));
}

KeygenResult MakeKeyFile(const fs::path& file) {
  const KeyPair pair = NewKeyPair();
  try {
    // Mode 0600 keeps the seed to its owner. A false result means a file is there already, and it
    // is never overwritten.
    if (!CreateNewFile(file, HexText(pair.seed) + "\n", 0600, file.filename().string())) {
      return {"", file.string() + ": a key is there already; it is kept"};
    }
  } catch (const std::exception& failure) {
    return {"", file.string() + ": " + failure.what()};
  }
  return {HexText(pair.public_key), ""};
}

}  // namespace corvreel::league
