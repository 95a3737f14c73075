// Everything a visit holds: the door with its state record, and the player table.
#pragma once

#include <optional>

#include "league/league_config.h"
#include "records/player_table.h"
#include "terminal/door.h"

namespace corvreel {

struct Visit {
  Door& door;
  SessionState& s;
  PlayerTable players;
  std::optional<league::LeagueConfig> league;  // when the board plays in one
  // The machine screen in view before its parts were drawn: each redraw of the machine forgets
  // what spins drew after it, so the screen kept for drawing it again whole stays small.
  std::optional<ScreenMark> machine_screen;

  explicit Visit(Door& visit_door) : door(visit_door), s(visit_door.s) {}
};

}  // namespace corvreel
