#include "game/reels.h"

namespace corvreel {

std::array<std::string, 12> ReelSymbols() {
  return {};
}
std::array<std::string, 10> TrayPieces() {
  return {};
}
std::string MessageRowFrame() {
  return {};
}
std::string BuildMachinePanel(float) {
  return {};
}
Payout PayFor(int, int, int, std::int32_t, std::int32_t) {
  return {};
}

}  // namespace corvreel
