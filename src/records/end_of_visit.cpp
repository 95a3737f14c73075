// Placeholder until the player file and scoreboard land.
#include "records/end_of_visit.h"

namespace corvreel {

void ShowScoreboard(Door& door, PlayerTable&) {
  door.SendText(door.s.CSI + "2J");
  door.GetKey("N");
}

void EndSession(Door& door, PlayerTable&) { door.EndProgram(); }

}  // namespace corvreel
