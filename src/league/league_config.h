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
//   hub       21:1/1                       the board that relays to members without a link of
//                                          their own (to all; or to the addresses after it)
//   route     21:1/1 21:3/* 21:4/100       members reached through a neighbour that passes
//                                          packets on (a hub above or below this one): members
//                                          one by one, or whole nets as zone:net/*
//   busy-stale 60                          minutes after which a mailer's lock with no living
//                                          holder is taken as left over (60 unless told)
//   mailer-user ftn                        the mailer's account, for --check (else the
//                                          outbound's owner)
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
inline constexpr std::size_t kMaxConfigBytes = 128 * 1024;  // room for every member line
inline constexpr std::size_t kMaxMembers = 500;             // a league of hundreds of boards
inline constexpr std::size_t kMaxNameBytes = 30;            // a league's or a board's name
// A board's name as the 61-column screens show it (key L, BLTL.): up to this many characters
// whole, a longer one cut at a word with "..." after it. The web page shows it whole.
inline constexpr std::size_t kBoardNameWidth = 15;
inline constexpr int kDefaultStaleBusyMinutes = 60;

struct Member {
  FtnAddress address;
  PublicKey key{};
  std::string name;  // made safe for screens and files; whole (at most kMaxNameBytes)
};

// Members reached through the neighbour `via`, which passes packets on to them.
struct Route {
  FtnAddress via;
  std::vector<FtnAddress> members;        // named one by one
  std::vector<std::pair<int, int>> nets;  // whole nets: zone and net of zone:net/*
  bool Covers(const FtnAddress& member) const;
};

struct LeagueConfig {
  std::string league;
  FtnAddress address;
  std::filesystem::path outbound;
  int outbound_zone = 0;
  std::filesystem::path inbound;
  std::filesystem::path secret;
  std::vector<Member> members;
  std::optional<FtnAddress> hub;
  std::vector<FtnAddress> via_hub;  // the members reached through the hub; empty: all of them
  std::vector<Route> routes;        // members reached through other neighbours, before the hub
  int stale_busy_minutes = kDefaultStaleBusyMinutes;
  std::string mailer_user;  // empty: the outbound's owner

  // The member entry of a board, or nullptr.
  const Member* Find(const FtnAddress& board) const;
  const Member& Self() const { return *Find(address); }
  // Whether this board is the league's hub, which relays what members send to every member.
  bool IsHub() const { return hub && *hub == address; }
  // Where packets for `member` are handed: the member itself (a neighbour of a route is always
  // reached directly), the neighbour of the first route that covers it, or the hub that relays
  // them.
  FtnAddress RouteTo(const FtnAddress& member) const;
};

// Letters A to Z made small; keywords and file names are read in any case.
std::string LowerCase(std::string_view text);

// A board's name cut to kBoardNameWidth: whole when it fits, else at the last word that fits
// with "..." after it.
std::string BoardName(std::string_view name);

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
