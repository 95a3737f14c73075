#include "terminal/music.h"

#include <algorithm>
#include <array>

#include "platform/whole_numbers.h"

namespace corvreel {
namespace {

// Semitones above C of the notes A to G.
constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

// The notes a tune can reach: octaves 0 to 6, from C flat (one below C) to B sharp.
constexpr int kLowestOctave = 0;
constexpr int kHighestOctave = 6;
constexpr int kLowestFromA4 = (kLowestOctave - 4) * 12 - 1 - 9;
constexpr int kHighestFromA4 = (kHighestOctave - 4) * 12 + 12 - 9;

// 2 to the power `exponent`, rounded once to the nearest double: e^(f ln 2) by its series in
// long double for the part f within a half of a whole number, then scaled by whole powers of 2.
constexpr double PowerOfTwo(double exponent) {
  const double whole = NearestWhole(exponent);
  const long double f = static_cast<long double>(exponent) - whole;
  const long double x = f * 0.693147180559945309417232121458176568L;  // ln 2
  long double term = 1, sum = 1;
  for (int n = 1; n < 30; ++n) {
    term *= x / n;
    sum += term;
  }
  for (double k = whole; k > 0; --k) sum *= 2;
  for (double k = whole; k < 0; ++k) sum /= 2;
  return static_cast<double>(sum);
}

// Equal temperament from A4 at 440 Hz, semitone by semitone over the notes a tune can reach,
// worked out as the program is built.
constexpr auto kFrequencies = [] {
  std::array<double, kHighestFromA4 - kLowestFromA4 + 1> hz{};
  for (int from_a4 = kLowestFromA4; from_a4 <= kHighestFromA4; ++from_a4) {
    hz[from_a4 - kLowestFromA4] = 440.0 * PowerOfTwo(from_a4 / 12.0);
  }
  return hz;
}();

double Frequency(int octave, int semitone) {
  const int from_a4 = (octave - 4) * 12 + semitone - 9;
  return kFrequencies[from_a4 - kLowestFromA4];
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
      case 'T':
        tempo = std::max(32, number(tempo));
        break;
      case 'O':
        octave = std::clamp(number(octave), kLowestOctave, kHighestOctave);
        break;
      case 'L':
        length = std::max(1, number(length));
        break;
      case '>':
        octave = std::min(kHighestOctave, octave + 1);
        break;
      case '<':
        octave = std::max(kLowestOctave, octave - 1);
        break;
      case 'P':
        tune.notes.push_back({0.0, seconds(number(length))});
        break;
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
