// What one locked sync takes in: each packet judged against what is kept for this month and held
// for the next, then kept, held, ignored or refused, with one line in LEAGUE.LOG for each kind
// of trouble. On the hub a packet is kept or held only once its relay to every other member is
// queued: one whose relay cannot be queued stays where it is, for the next sync.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "league/inbound.h"
#include "league/league_config.h"
#include "league/signing.h"
#include "league/standings.h"
#include "platform/platform.h"

namespace corvreel::league {

class Intake {
 public:
  // For this board's `month`; `seed`, when given, gives this board's word for what it keeps.
  Intake(const std::filesystem::path& dir, const LeagueConfig& config, std::string month,
         const SecretSeed* seed);

  // Takes the packet in `file` (an ordinary file): kept, held, ignored (removed) or refused.
  // `relayed`: a packet held here, whose relay was queued when it came.
  void Take(const std::filesystem::path& file, bool relayed);
  // What is no ordinary file: set aside unopened (Refusals::SetAside).
  void SetAside(const std::filesystem::path& file) { refused_.SetAside(file); }
  // The lines for LEAGUE.LOG: what was ignored, refused, or left for its relay.
  void Log(Clock& clock) const;

  int accepted() const { return accepted_; }
  int held() const { return held_count_; }
  int ignored() const { return ignored_; }
  int bad() const { return refused_.count(); }

 private:
  bool Relay(const std::filesystem::path& file, std::string_view bytes, const Packet& packet);

  std::filesystem::path dir_;
  const LeagueConfig& config_;
  std::string month_, next_;
  const SecretSeed* seed_;
  Refusals refused_;
  std::vector<Kept> kept_, held_;
  int accepted_ = 0, held_count_ = 0, ignored_ = 0, unrelayed_ = 0;
  std::string first_ignored_, first_unrelayed_;
};

}  // namespace corvreel::league
