// LEAGUE.CFG: the league this board plays in, read from the game directory. Without the file the
// door plays no league at all.
//
//   league    Corvanta Cup                 the league's name, the same on every member board
//   address   21:1/100                     this board's address in the mail network
//   outbound  /var/spool/ftn/outb          the mailer's outbound for the default zone
//   outbound-zone 21                       that zone (when it is not this board's own)
//   inbound   /var/spool/ftn/inb           where the mailer puts what arrives
//   secret    league.key                   this board's secret key (corvreel --league-keygen)
//   member    21:1/100 <public key> The Lighthouse    one line per board, this one included
//
// Blank lines and lines starting with # or ; are skipped; keywords are read in any case;
// relative paths are taken from the game directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"
#include "league/signing.h"

namespace corvreel::league {

inline constexpr std::string_view kConfigName = "LEAGUE.CFG";
inline constexpr std::size_t kMaxConfigBytes = 64 * 1024;
inline constexpr std::size_t kMaxMembers = 64;
inline constexpr std::size_t kMaxNameBytes = 30;  // a league's or a board's name

struct Member {
  FtnAddress address;
  PublicKey key{};
  std::string name;  // made safe for screens and files
};

struct LeagueConfig {
  std::string league;
  FtnAddress address;
  std::filesystem::path outbound;
  int outbound_zone = 0;
  std::filesystem::path inbound;
  std::filesystem::path secret;
  std::vector<Member> members;

  // The member entry of a board, or nullptr.
  const Member* Find(const FtnAddress& board) const;
  const Member& Self() const { return *Find(address); }
};

struct ConfigRead {
  std::optional<LeagueConfig> config;
  std::string fault;  // what is wrong, naming the line, when there is no config
};

// Reads the file's bytes; relative paths are taken from `dir`.
ConfigRead ParseLeagueConfig(std::string_view text, const std::filesystem::path& dir);

// LEAGUE.CFG in `dir` (any letter case), when there is one.
std::optional<std::filesystem::path> FindLeagueConfig(const std::filesystem::path& dir);

// Reads LEAGUE.CFG of `dir`: nothing at all when there is none, a fault when it cannot be read
// or is wrong.
std::optional<ConfigRead> ReadLeagueConfig(const std::filesystem::path& dir);

// The secret seed from its file, which must belong to this user and be readable by nobody else;
// a fault otherwise.
struct SecretRead {
  std::optional<SecretSeed> seed;
  std::string fault;
};
SecretRead ReadSecret(const std::filesystem::path& file);

// This board's secret seed: ReadSecret of the configured file, refused with a fault when its
// public half is not the key that this board's own member line gives, for standings signed with
// it would be thrown away by every member.
SecretRead ReadBoardSecret(const LeagueConfig& config);

}  // namespace corvreel::league
