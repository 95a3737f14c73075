/*
 * Takes in one sync's packets. Take judges each packet against the standings kept for this month
 * and those held for the next, and updates those lists at once, so later packets in the same sync
 * meet the newest packet of each board. Accepted and held packets wait in taken_ until Commit.
 * Commit writes them as one batch, queues relays on the hub, hands pending mail to the mailer,
 * gives this board's word, puts the packets in place, and only then removes their inbound files.
 */
#include "league/intake.h"

#include <exception>

#include "league/league_files.h"
#include "league/outbound.h"
#include "platform/file_batch.h"
#include "platform/file_ops.h"
#include "records/sanitise.h"

namespace corvreel::league {

namespace fs = std::filesystem;

Intake::Intake(const fs::path& dir, const LeagueConfig& config, std::string month,
               const SecretSeed* seed)
    : dir_(dir),
      config_(config),
      month_(std::move(month)),
      next_(MonthAfter(month_, 1)),
      seed_(seed),
      refused_(dir),
      kept_(ReadKept(dir, config, month_)),
      held_(ReadKept(dir, config, next_, HeldFolder(next_))) {}

void Intake::Take(const fs::path& file, bool relayed) {
  std::error_code error;
  std::optional<std::string> bytes = ReadAtMost(file, kMaxPacketBytes);
  // When no bytes can be read, the file is treated as gone and is skipped without a log entry.
  if (!bytes) return;  // gone already
  Judged judged = JudgePacket(*bytes, config_, month_, kept_, held_);
  // A relayed packet that would be held again is ignored and removed instead.
  if (judged.verdict == Verdict::kHeld && relayed) {  // held for a month it is not for
    judged = {Verdict::kOtherMonth, "for the month " + judged.packet->month, std::nullopt};
  }
  switch (judged.verdict) {
    case Verdict::kAccepted:
    case Verdict::kHeld: {
      const Packet& packet = *judged.packet;
      const bool now = judged.verdict == Verdict::kAccepted;
      std::vector<Kept>& into = now ? kept_ : held_;
      // The board's older entry is replaced, so the next packet from the same board in this sync
      // is judged against this one.
      std::erase_if(into, [&](const Kept& old) { return old.packet.board == packet.board; });
      into.push_back({packet, false});
      for (Taken& earlier : taken_) {
        // Only the newest packet per board and per list is written at Commit; superseded files are
        // still removed from the inbound then.
        if (earlier.packet.board == packet.board && earlier.now == now) earlier.superseded = true;
      }
      taken_.push_back({file, std::move(*bytes), packet, now, relayed});
      break;
    }
    case Verdict::kOlder:
    case Verdict::kOtherMonth:
    case Verdict::kOtherLeague:
      if (ignored_++ == 0) {
        first_ignored_ = SanitiseName(file.filename().string()) + ": " + judged.why;
      }
      fs::remove(file, error);
      break;
    case Verdict::kBad:
      refused_.Refuse(file, *bytes, judged.why);
      break;
  }
}

int Intake::Commit(Clock& clock) {
  FileBatch batch;
  std::vector<std::size_t> written(taken_.size());
  for (std::size_t n = 0; n < taken_.size(); ++n) {
    Taken& taken = taken_[n];
    if (taken.superseded) continue;
    const std::string folder = taken.now ? std::string(paths::kBoards) : HeldFolder(next_);
    LeagueFolder(dir_, folder);
    const fs::path kept = KeptPath(dir_, folder, taken.packet.board);
    // The index returned here is used below to find or drop this packet's written file.
    written[n] = batch.Write(kept, taken.bytes, kept.filename().string());
  }
  // Every file is flushed before any relay is queued from it.
  batch.FlushFiles();
  // On the hub: each packet, as it came, queued for every other member; one whose relay cannot
  // be queued is neither kept nor removed.
  std::vector<bool> left(taken_.size(), false);
  for (std::size_t n = 0; n < taken_.size(); ++n) {
    const Taken& taken = taken_[n];
    // Relayed packets were queued when they first came, and only the hub relays.
    if (taken.superseded || taken.relayed || !config_.IsHub()) continue;
    try {
      QueueForMembers(dir_, config_, batch.Written(written[n]),
                      PacketFileName(config_.league, taken.packet.board, taken.packet.sequence),
                      taken.packet.board);
    } catch (const std::exception& failure) {
      if (unrelayed_++ == 0) {
        first_unrelayed_ = SanitiseName(taken.file.filename().string()) + ": " + failure.what();
      }
      // Dropping the file keeps it out of place, and left keeps its inbound file for the next
      // sync.
      batch.Drop(written[n]);
      left[n] = true;
    }
  }
  const int waiting = FlushPending(dir_, config_, clock);
  for (std::size_t n = 0; n < taken_.size(); ++n) {
    const Taken& taken = taken_[n];
    if (taken.superseded || left[n]) continue;
    const std::string folder = taken.now ? std::string(paths::kBoards) : HeldFolder(next_);
    // Only packets kept for this month get this board's seed; held packets get nullptr.
    GiveWord(KeptPath(dir_, folder, taken.packet.board), taken.bytes, taken.now ? seed_ : nullptr);
  }
  batch.Commit();
  std::error_code error;
  for (std::size_t n = 0; n < taken_.size(); ++n) {
    const Taken& taken = taken_[n];
    if (left[n]) continue;
    fs::remove(taken.file, error);
    // Packets are counted as accepted or held by the list they went to, superseded ones included.
    ++(taken.now ? accepted_ : held_count_);
  }
  // taken_ is cleared so that a second Commit writes nothing again.
  taken_.clear();
  return waiting;
}

void Intake::Log(Clock& clock) const {
  if (ignored_ > 0) {
    LogLine(dir_, clock,
            std::to_string(ignored_) + " packets ignored (already had or not for this month or " +
                "league); the first: " + first_ignored_);
  }
  refused_.Log(clock);
  if (unrelayed_ > 0) {
    LogLine(dir_, clock,
            std::to_string(unrelayed_) + " packets left in the inbound for the next sync: " +
                "their relay could not be queued; the first: " + first_unrelayed_);
  }
}

}  // namespace corvreel::league
