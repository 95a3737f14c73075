#include "core/sysop_keys.h"

#include <vector>

namespace corvreel {
namespace {

constexpr double kHotSpinToneHz = 55.0;
constexpr double kHotSpinToneTicks = 3.0;

}  // namespace

void InstallSysopKeys(Door& door) {
  door.keys().on_f2 = [&door] { AbortSession(door); };
  door.keys().on_f3 = [&door] { GrantHotSpin(door); };
}

void AbortSession(Door& door) {
  // At once, whatever state the caller's line is in: the colours go out only if the line takes
  // them without waiting, and nothing of the visit is saved.
  door.SendText(door.s.CSI + "0;37;40m");
  door.EndProgram(kAbortedStatus, Ending::kAtOnce);
}

void GrantHotSpin(Door& door) {
  if (door.s.CommPort == "LOCAL") return;
  // The tone plays beside the game: a hot key must not pause the step it interrupts.
  door.io.speaker.Play({{kHotSpinToneHz, kHotSpinToneTicks / kTicksPerSecond}});
  door.s.HotSpin.assign(1, 'Y');  // not `= "Y"`: GCC 12 warns wrongly (-Wrestrict) on that
}

}  // namespace corvreel
