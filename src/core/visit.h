// Everything a visit holds: the door with its state record, and the player table.
#pragma once

#include "records/player_table.h"
#include "terminal/door.h"

namespace corvreel {

struct Visit {
  Door& door;
  SessionState& s;
  PlayerTable players;

  explicit Visit(Door& visit_door) : door(visit_door), s(visit_door.s) {}
};

}  // namespace corvreel
