#include "league/league_run.h"

#include <algorithm>

#include "league/inbound.h"
#include "league/intake.h"
#include "league/league_files.h"
#include "league/outbound.h"
#include "league/packet.h"
#include "league/standings.h"
#include "platform/atomic_file.h"
#include "platform/file_batch.h"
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
  return std::string(month) + "\n" + Digest(list) + "\n";
}

std::string ReadPages(const fs::path& dir) {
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
    const std::string digits = date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) +
                               time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2);
    for (const char c : digits) {
      if (c < '0' || c > '9') return last + 1;
      stamp = stamp * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  return std::max(last + 1, stamp);
}

namespace {

// Marks the pages as out of date, keeping the month they show, before anything is kept: should
// the sync or send fail or be killed after the keeping, the next one writes them again.
void MarkPagesStale(const fs::path& dir, std::string_view month) {
  const std::string pages = ReadPages(dir);
  const std::string stale =
      (pages.empty() ? std::string(month) : pages.substr(0, pages.find('\n'))) + "\nstale\n";
  if (pages != stale) {
    WriteFileAtomically(LeaguePath(dir, paths::kPages), stale, std::string(paths::kPages));
  }
}

// Run after letting go of the league's lock, whether this node's own work was done or failed: a
// sync that found the lock held asked for one, and this node does it now, so that what came for
// that sync is never left behind. Its failure is logged: what goes on is the node's own result.
void HonourAsked(const fs::path& dir, const LeagueConfig& config, Clock& clock) {
  try {
    if (SyncAsked(dir)) SyncLeague(dir, config, clock, 0);
  } catch (const std::exception& failure) {
    LogLine(dir, clock, std::string("the sync asked for failed: ") + failure.what());
  }
}

SendResult SendLocked(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                      const ReadStandings& read, double lock_wait) {
  SendResult result;
  const auto lock = LockLeague(dir, clock, lock_wait);
  // Read under the league's lock: a node that saved later reads later and signs a higher number.
  const Standings standings = read();
  WriteScoreboardPage(dir, standings.rows);
  if (!lock) {
    result.fault = "no standings sent: another node held the league's lock";
    LogLine(dir, clock, result.fault);
    return result;
  }
  const SecretRead secret = ReadBoardSecret(config);
  if (!secret.seed) {
    result.fault = "no standings sent: secret key " + secret.fault;
    LogLine(dir, clock, result.fault);
    return result;
  }
  const std::string now = MonthOfDate(clock.DateText());
  if (PagesMonth(dir) != now) TurnMonth(dir, config, now);
  Packet packet{config.league, config.address, standings.month, 0, {}};
  packet.sequence = NextSequence(ReadSequence(dir), clock);
  WriteFileAtomically(LeaguePath(dir, paths::kSequence), std::to_string(packet.sequence) + "\n",
                      std::string(paths::kSequence));
  for (const LocalRow& row : standings.rows) {
    if (packet.rows.size() == kMaxRows) break;
    packet.rows.push_back(
        {row.alias, row.money, std::clamp<std::int64_t>(row.spins, 0, kMaxSpins)});
  }
  const std::string bytes = SignedPacket(packet, *secret.seed);
  // Kept as this month's, or last month's while the player file has not turned yet.
  const bool keep = packet.month == now || packet.month == MonthAfter(now, -1);
  const std::string_view folder = packet.month == now ? paths::kBoards : paths::kLast;
  LeagueFolder(dir, folder);
  const fs::path kept = KeptPath(dir, folder, config.address);
  FileBatch batch;
  const std::size_t written = batch.Write(kept, bytes, kept.filename().string());
  batch.FlushFiles();
  // Queued and handed over before it is kept: nothing is kept here that is not on its way.
  QueueForMembers(dir, config, batch.Written(written),
                  PacketFileName(config.league, config.address, packet.sequence), config.address);
  result.waiting = FlushPending(dir, config, clock);
  if (keep) {
    MarkPagesStale(dir, now);
    GiveWord(kept, bytes, &*secret.seed);
    batch.Commit();
  } else {
    batch.Drop(written);
  }
  WriteLeaguePages(dir, config, clock);
  result.sent = true;
  return result;
}

// The league's files held for this month and those in the inbound (at most `limit`), taken
// under the lock; whether every file in the inbound was looked at.
bool SyncPass(const fs::path& dir, const LeagueConfig& config, Clock& clock,
              const std::string& month, std::size_t limit, SyncResult& result) {
  TakeSyncMark(dir);  // before the inbound is looked at: what came before the mark is seen
  const std::vector<Arrival> arrived = ListArrivals(config, limit);
  const bool complete = arrived.size() < limit;
  if (!complete) AskForSync(dir);  // the rest for the next holder that takes them all
  const bool turned = PagesMonth(dir) != month;
  if (turned) TurnMonth(dir, config, month);
  // This board's word on what it takes, when its key can give it.
  const SecretRead secret = ReadBoardSecret(config);
  Intake intake(dir, config, month, secret.seed ? &*secret.seed : nullptr);
  std::error_code error;
  // What was held for this month first: it is older than anything that comes for it now.
  for (const fs::directory_entry& held : fs::directory_iterator(HeldPath(dir, month), error)) {
    if (held.is_regular_file(error)) intake.Take(held.path(), /*relayed=*/true);
  }
  for (const Arrival& arrival : arrived) {
    if (!arrival.ordinary) {  // never opened
      if (fs::exists(fs::symlink_status(arrival.path, error))) {
        intake.SetAside(arrival.path);
      }
      continue;
    }
    intake.Take(arrival.path, /*relayed=*/false);
  }
  if (intake.taking()) MarkPagesStale(dir, month);
  result.waiting = intake.Commit(clock);
  fs::remove_all(HeldPath(dir, month), error);
  intake.Log(clock);
  result.accepted += intake.accepted();
  result.held += intake.held();
  result.ignored += intake.ignored();
  result.bad += intake.bad();
  if (intake.accepted() > 0 || turned || ReadPages(dir) != PagesText(config, month) ||
      !FindFile(dir, paths::kBulletin)) {
    WriteLeaguePages(dir, config, clock);
  }
  return complete;
}

}  // namespace

SendResult SendStandings(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                         const ReadStandings& read, double lock_wait) {
  SendResult result;
  try {
    result = SendLocked(dir, config, clock, read, lock_wait);
  } catch (...) {
    HonourAsked(dir, config, clock);
    throw;
  }
  HonourAsked(dir, config, clock);
  return result;
}

SyncResult SyncLeague(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                      double lock_wait, bool in_visit) {
  SyncResult result;
  const std::string month = MonthOfDate(clock.DateText());
  const std::size_t limit = in_visit ? kMaxArrivalsPerVisit : kMaxArrivalsPerSync;
  std::error_code error;
  const bool arrived = !ListArrivals(config, 1).empty();
  const bool waiting =
      !fs::is_empty(dir / std::string(paths::kFolder) / std::string(paths::kPending), error) &&
      !error;
  // The pages are out of date when the month turned or the member list changed since they
  // were written, or a sync kept something and ended before it wrote them; packets held for
  // this month wait to be taken.
  const std::string pages = ReadPages(dir);
  const bool pages_due = !pages.empty() && pages != PagesText(config, month);
  const bool held_due = fs::exists(HeldPath(dir, month), error);
  if (!arrived && !waiting && !pages_due && !held_due && !SyncAsked(dir)) return result;

  std::optional<RecordLock> lock = LockLeague(dir, clock, lock_wait);
  if (!lock) {
    // Handed to the holder, which looks for the mark after letting go; tried once more, as it
    // may have let go just before the mark was made.
    AskForSync(dir);
    lock = LockLeague(dir, clock, 0);
    if (!lock) {
      result.busy = true;
      return result;
    }
  }
  for (;;) {
    bool complete = false;
    try {
      complete = SyncPass(dir, config, clock, month, limit, result);
    } catch (...) {
      lock.reset();
      HonourAsked(dir, config, clock);
      throw;
    }
    lock.reset();
    if (!complete || !SyncAsked(dir)) break;
    lock = LockLeague(dir, clock, 0);
    if (!lock) break;  // the node that holds it now looks for the mark in its turn
  }
  return result;
}

int HandOnWaiting(const fs::path& dir, const LeagueConfig& config, Clock& clock, double lock_wait) {
  int waiting = 0;
  try {
    if (const auto lock = LockLeague(dir, clock, lock_wait)) {
      waiting = FlushPending(dir, config, clock);
    }
  } catch (...) {
    HonourAsked(dir, config, clock);
    throw;
  }
  HonourAsked(dir, config, clock);
  return waiting;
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
    const auto found = FindFile(dir, name);
    return found ? *found : dir / std::string(name);
  };
  WriteFileAtomically(path(paths::kBulletin), LeagueBulletin(config.league, month, rows),
                      std::string(paths::kBulletin));
  WriteFileAtomically(path(paths::kLeaguePage), LeaguePage(config.league, month, rows, facts),
                      std::string(paths::kLeaguePage));
  const std::string pages = PagesText(config, month);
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
    if (!CreateNewFile(file, HexText(pair.seed) + "\n", 0600, file.filename().string())) {
      return {"", file.string() + ": a key is there already; it is kept"};
    }
  } catch (const std::exception& failure) {
    return {"", file.string() + ": " + failure.what()};
  }
  return {HexText(pair.public_key), ""};
}

}  // namespace corvreel::league
