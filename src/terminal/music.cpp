#include "terminal/music.h"

#include <cmath>

namespace corvreel {
namespace {

// Semitones above C of the notes A to G.
constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

double Frequency(int octave, int semitone) {
  const int from_a4 = (octave - 4) * 12 + semitone - 9;
  return 440.0 * std::pow(2.0, from_a4 / 12.0);
}

}  // namespace

double Tune::Seconds() const {
  double total = 0;
  for (const Note& note : notes) total += note.seconds;
  return total;
}

Tune ParseTune(std::string_view text) {
  Tune tune;
  std::size_t at = 0;
  auto number = [&](int fallback) {
    int value = 0;
    bool any = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + (text[at++] - '0');
      any = true;
    }
    return any ? value : fallback;
  };
  int tempo = 120;
  int octave = 4;
  int length = 4;
  auto seconds = [&](int n) { return 240.0 / (tempo * (n > 0 ? n : 1)); };
  while (at < text.size()) {
    const char command = text[at++];
    switch (command) {
      case 'M':
        if (at < text.size()) {
          if (text[at] == 'F') tune.foreground = true;
          if (text[at] == 'B' || text[at] == 'F' || text[at] == 'N' || text[at] == 'L' ||
              text[at] == 'S') {
            ++at;
          }
        }
        break;
      case 'T': tempo = std::max(32, number(tempo)); break;
      case 'O': octave = std::min(6, number(octave)); break;
      case 'L': length = std::max(1, number(length)); break;
      case '>': octave = std::min(6, octave + 1); break;
      case '<': octave = std::max(0, octave - 1); break;
      case 'P': tune.notes.push_back({0.0, seconds(number(length))}); break;
      default:
        if (command >= 'A' && command <= 'G') {
          int semitone = kSemitone[command - 'A'];
          if (at < text.size() && (text[at] == '#' || text[at] == '+')) ++semitone, ++at;
          if (at < text.size() && text[at] == '-') --semitone, ++at;
          tune.notes.push_back({Frequency(octave, semitone), seconds(number(length))});
        }
        break;
    }
  }
  return tune;
}

}  // namespace corvreel
