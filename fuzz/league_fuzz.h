// What the league's fuzz targets share: a league of two boards, this one (21:1/100, The
// Lighthouse) and a member (21:1/200, Harbour), with keys made from fixed seeds.
#pragma once

#include <cstddef>

#include "league/league_config.h"
#include "league/signing.h"

namespace corvreel::fuzz {

// A secret key's seed of bytes counting up from `first`.
inline league::SecretSeed Seed(unsigned char first) {
  league::SecretSeed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(first + i);
  return seed;
}

// This board's seed and the member's.
inline const league::SecretSeed kLighthouse = Seed(1);
inline const league::SecretSeed kHarbour = Seed(101);

inline const league::LeagueConfig& LeagueOfTwo() {
  static const league::LeagueConfig config = [] {
    league::LeagueConfig made;
    made.league = "Corvanta Cup";
    made.address = {21, 1, 100, 0};
    made.members = {{{21, 1, 100, 0}, league::PublicKeyOf(kLighthouse), "Lighthouse"},
                    {{21, 1, 200, 0}, league::PublicKeyOf(kHarbour), "Harbour"}};
    return made;
  }();
  return config;
}

}  // namespace corvreel::fuzz
