// What one locked sync takes in: each packet judged against what is kept for this month and held
// for the next, then kept, held, ignored or refused, with one line in LEAGUE.LOG for each kind
// of trouble. What is kept or held is written as one batch (Commit): each packet written and
// flushed once, on the hub linked for every other member and handed to the mailer, and only then
// put in place as kept; a packet whose relay cannot be queued stays in the inbound for the next
// sync.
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

  // Takes the packet in `file` (an ordinary file): to be kept or held at Commit, or ignored
  // (removed) or refused now. `relayed`: a packet held here, whose relay was queued when it came.
  void Take(const std::filesystem::path& file, bool relayed);
  // What is no ordinary file: set aside unopened (Refusals::SetAside).
  void SetAside(const std::filesystem::path& file) { refused_.SetAside(file); }
  // Writes what was taken: every packet to keep or hold written and flushed, on the hub queued
  // for every other member, everything waiting handed to the mailer (FlushPending), then put in
  // place and the taken files removed. Returns how many members' packets still wait.
  int Commit(Clock& clock);
  // The lines for LEAGUE.LOG: what was ignored, refused, or left for its relay.
  void Log(Clock& clock) const;

  // Whether anything is to be kept or held at Commit.
  bool taking() const { return !taken_.empty(); }
  int accepted() const { return accepted_; }
  int held() const { return held_count_; }
  int ignored() const { return ignored_; }
  int bad() const { return refused_.count(); }

 private:
  struct Taken {
    std::filesystem::path file;
    std::string bytes;
    Packet packet;
    bool now;                 // kept for this month; else held for the next
    bool relayed;             // its relay was queued before
    bool superseded = false;  // a newer packet of its board came in the same sync
  };

  std::filesystem::path dir_;
  const LeagueConfig& config_;
  std::string month_, next_;
  const SecretSeed* seed_;
  Refusals refused_;
  std::vector<Kept> kept_, held_;
  std::vector<Taken> taken_;
  int accepted_ = 0, held_count_ = 0, ignored_ = 0, unrelayed_ = 0;
  std::string first_ignored_, first_unrelayed_;
};

}  // namespace corvreel::league
