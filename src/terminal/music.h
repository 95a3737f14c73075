// The music notation of the game's tunes, as BBS terminals read ANSI music: MB or MF, then
// T tempo, O octave, L length, notes A to G, P pauses, and > and < to change the octave.
#pragma once

#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace corvreel {

struct Tune {
  bool foreground = false;  // "MF": the program waits for the tune to end
  std::vector<Note> notes;
  double Seconds() const;
};

// The notes of a tune text such as "MFO4T255L64ABCDEFG". Octave 4 runs from middle C; a note of
// length n lasts 240 / (tempo × n) seconds; tempo 120, octave 4 and length 4 until a tune sets
// its own.
Tune ParseTune(std::string_view text);

}  // namespace corvreel
