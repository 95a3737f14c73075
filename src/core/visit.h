// Everything a visit holds: the door with its state record, the player table, and the mark that
// the player is in this visit.
#pragma once

#include <optional>

#include "errors/trapped_link.h"
#include "league/league_config.h"
#include "platform/record_lock.h"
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
  std::optional<RecordLock> own_visit;  // the player's visit marker, held to the end
  // The visit has ended: its record is kept (or it had none to keep). From here on a hang-up
  // ends the program quietly.
  bool ended = false;
  // The caller's line as the error trap keeps it, once start-up has opened it through these.
  TrappedLinks* lines = nullptr;

  explicit Visit(Door& visit_door) : door(visit_door), s(visit_door.s) {}
};

}  // namespace corvreel
