/*
 * Fills the session state with every event box, tune, message-row frame, reel symbol and tray
 * piece, so that later code, such as the spin, reads them from the state instead of building them
 * again.
 */
#include "game/screen_texts.h"

#include "game/events.h"
#include "game/reels.h"
#include "game/tunes.h"

namespace corvreel {

void PrepareScreenTexts(SessionState& s) {
  s.MuggerScreen = MuggerScreen();
  s.SweepstakesScreen = SweepstakesScreen();
  s.TipScreen = TipScreen();

  s.ClickTune = tunes::kClick;
  s.WelcomeTune = tunes::kWelcome;
  s.MenuTune = tunes::kMenu;
  s.HandleTune = tunes::kHandle;
  s.ReelStopTune1 = tunes::kReelStop1;
  s.ReelStopTune2 = tunes::kReelStop2;
  s.ReelStopTune3 = tunes::kReelStop3;
  s.WinTune = tunes::kWin;
  s.FanfareTune = tunes::kFanfare;
  s.MuggerTune = tunes::kMugger;

  // The spin indexes ReelSymbols and TrayPieces directly and redraws the message row from this
  // frame, so these must be filled before any spin.
  s.MessageRowFrame = MessageRowFrame();
  s.ReelSymbols = ReelSymbols();
  s.TrayPieces = TrayPieces();
}

}  // namespace corvreel
