#include "game/events.h"

namespace corvreel {

AfterEvent EventTest(Door&) {
  return AfterEvent::kMenuWait;
}
std::string MuggerScreen() {
  return {};
}
std::string SweepstakesScreen() {
  return {};
}
std::string TipScreen() {
  return {};
}

}  // namespace corvreel
