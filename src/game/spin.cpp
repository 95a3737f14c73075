#include "game/spin.h"

namespace corvreel {

void SpinReels(Door&) {}

}  // namespace corvreel
