// The league's files in the mailer's inbound, taken as a stranger may have left them: only names
// that carry the league's tag, those of member boards first, so no flood of other names can
// keep a member's packet waiting; nothing opened that is not an ordinary file; and what is
// refused kept in league/bad only up to a fixed bound, said in one line of LEAGUE.LOG a sync.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_config.h"
#include "platform/platform.h"

namespace corvreel::league {

inline constexpr std::size_t kMaxArrivalsPerSync = 65536;
inline constexpr std::size_t kMaxArrivalsPerVisit = 256;  // a caller waits on the visit's sync
inline constexpr std::size_t kMaxBadFiles = 64;
inline constexpr std::size_t kBadKeepBytes = 4096;

// "<tag>-<board's address key>-<sequence>.crl": the name a packet of `board` travels under.
std::string PacketFileName(std::string_view league, const FtnAddress& board,
                           std::uint64_t sequence);

struct Arrival {
  std::filesystem::path path;
  bool ordinary = true;  // an ordinary file, as its directory entry says (not yet opened)
};

// The league's files in the inbound: those named for a member board first, in name order, then
// the rest; at most `limit` of them (the rest wait for the next sync).
std::vector<Arrival> ListArrivals(const LeagueConfig& config,
                                  std::size_t limit = kMaxArrivalsPerSync);

// What a sync refuses: league/bad and the one line that tells of it.
class Refusals {
 public:
  explicit Refusals(const std::filesystem::path& dir);

  // An ordinary file that is no good packet: its first kBadKeepBytes (`bytes`) kept in
  // league/bad while that holds fewer than kMaxBadFiles files, then removed from the inbound.
  void Refuse(const std::filesystem::path& file, std::string_view bytes, std::string_view why);
  // What is no ordinary file (a pipe, a device, a link, a folder): never opened, but moved into
  // league/bad, or renamed where it is with ".aside" added when league/bad has no room for it
  // or lies on another file system. Its name no longer carries the league's, so it is told of
  // once.
  void SetAside(const std::filesystem::path& file);
  // One line in LEAGUE.LOG when anything was refused.
  void Log(Clock& clock) const;
  int count() const { return kept_ + dropped_ + aside_; }

 private:
  std::filesystem::path TargetFor(const std::filesystem::path& file) const;

  std::filesystem::path dir_, bad_;
  std::size_t in_bad_ = 0;  // files in league/bad
  int kept_ = 0, dropped_ = 0, aside_ = 0;
  std::string first_;  // the first refused file's name and why
};

}  // namespace corvreel::league
