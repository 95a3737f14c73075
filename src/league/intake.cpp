#include "league/intake.h"

#include <exception>

#include "league/league_files.h"
#include "league/outbound.h"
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
  const std::optional<std::string> bytes = ReadAtMost(file, kMaxPacketBytes);
  if (!bytes) return;  // gone already
  Judged judged = JudgePacket(*bytes, config_, month_, kept_, held_);
  if (judged.verdict == Verdict::kHeld && relayed) {  // held for a month it is not for
    judged = {Verdict::kOtherMonth, "for the month " + judged.packet->month, std::nullopt};
  }
  switch (judged.verdict) {
    case Verdict::kAccepted:
    case Verdict::kHeld: {
      const Packet& packet = *judged.packet;
      if (!relayed && !Relay(file, *bytes, packet)) return;  // stays for the next sync
      const bool now = judged.verdict == Verdict::kAccepted;
      KeepPacket(dir_, packet.board, *bytes, now ? seed_ : nullptr,
                 now ? std::string(paths::kBoards) : HeldFolder(next_));
      std::vector<Kept>& into = now ? kept_ : held_;
      std::erase_if(into, [&](const Kept& old) { return old.packet.board == packet.board; });
      into.push_back({packet, false});
      fs::remove(file, error);
      ++(now ? accepted_ : held_count_);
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

// On the hub: queues the packet, as it came, for every other member. False when that failed.
bool Intake::Relay(const fs::path& file, std::string_view bytes, const Packet& packet) {
  if (!config_.IsHub()) return true;
  try {
    QueueForMembers(dir_, config_, bytes,
                    PacketFileName(config_.league, packet.board, packet.sequence), packet.board);
    return true;
  } catch (const std::exception& failure) {
    if (unrelayed_++ == 0) {
      first_unrelayed_ = SanitiseName(file.filename().string()) + ": " + failure.what();
    }
    return false;
  }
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
