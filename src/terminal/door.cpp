#include "terminal/door.h"

#include <utility>

#include "terminal/music.h"
#include "terminal/placed_text.h"
#include "terminal/text.h"
#include "terminal/version.h"

namespace corvreel {
namespace {

constexpr char kBell = '\x07';

}  // namespace

Door::Door(SessionState& state, Platform platform, std::filesystem::path game_dir)
    : s(state),
      io(platform),
      dir(std::move(game_dir)),
      keys_(platform.keyboard),
      screens_(state, io, caller_, [this] { return watchdog_.WriteLimit(); }),
      watchdog_(state, io.clock, screens_) {
  AttachLink(io.link);
}

void Door::AttachLink(Link* link) {
  io.link = link;
  if (link != nullptr) caller_.Start(link->SpeaksTelnet());
  // A character set the sysop chose holds from the line's first byte; `auto` starts as code
  // page 437 until the terminal has been asked.
  terminal_.UseCharset(caller_settings.charset);
}

void Door::Flush() {
  screens_.Write();
  keys_.Poll();
}

void Door::StatusLine() {
  const std::string& csi = s.CSI;
  std::string line = csi + "s" + csi + "25;1H" + csi + "0;30;47m" + csi + "K";
  if (s.CommPort == "LOCAL") s.ConnectSpeed = "CONSL";
  const std::string note = s.SoundMode == "Y" ? "\x0e" : "";
  // The note is placed like a reel's: "[F2]END" stays in its column on a console that draws
  // nothing for byte 14.
  line += PlacedText(" " + s.Alias + " " + s.ConnectSpeed + " " + s.CommPort + " " + s.Graphics +
                         " " + note + " [F2]END DF" + PlainNumber(s.SpeedFactor),
                     1, 25);
  line += csi + "25;61HCORVANTA REELS V" + std::string(kProgramVersion);
  line += csi + "0m" + csi + "u";
  ToConsole(line);
  if (s.ExitReason != "Q" && s.ExitReason != "K") CheckTimeouts();
}

void Door::PlaySound(std::string_view mode, std::string_view tune) {
  if (mode == "N") return;
  if (mode == "B") {
    if (s.WinFlashes == 0) return;
    for (int bell = 0; bell < 3; ++bell) {
      if (Remote()) {
        screens_.Aside(std::string_view(&kBell, 1));  // a bell is no part of the screen
      } else {
        ToConsole(std::string_view(&kBell, 1));
      }
      PauseFor(pacing::kBellGap);
    }
    return;
  }
  if (Remote()) {
    // The tune in the caller's dialect from row 24. With music off no tune goes out, but the
    // cursor moves as for one, so that every dialect leaves the caller the same screen.
    // A tune is no part of the screen: drawn again, it would play again.
    screens_.Aside(s.CSI + "24;1H" + MusicSequence(caller_settings.music, tune) + "\r");
    return;
  }
  const Tune parsed = ParseTune(tune);
  Flush();
  io.speaker.Play(parsed.notes);
  if (parsed.foreground) PauseFor(parsed.Seconds());
}

void Door::EndProgram(int status, Ending ending) {
  screens_.WrapLines(true);  // the BBS gets the terminal wrapping lines, as it gave it
  // At once, the last words go out as the visit lets go of the line, never waited for here.
  if (ending == Ending::kInOrder) Flush();
  throw ProgramEnd{status, ending};
}

}  // namespace corvreel
