// Every note a tune can reach, held against equal temperament from the C library: octaves 0 to 6,
// the seven letters, sharp (# or +), flat (-) and both. A note's frequency must be the library's
// 440 × 2^(semitones from A4 / 12) to the last bit.
#include "terminal/music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corvreel {
namespace {

TEST(MusicScale, EveryReachableNoteIsTheLibrarysEqualTemperament) {
  // Semitones above C, as any music book gives them.
  const struct {
    char letter;
    int semitone;
  } letters[] = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  const struct {
    const char* mark;
    int shift;
  } accidentals[] = {{"", 0}, {"#", 1}, {"+", 1}, {"-", -1}, {"#-", 0}};
  int notes = 0;
  for (int octave = 0; octave <= 6; ++octave) {
    for (const auto& letter : letters) {
      for (const auto& accidental : accidentals) {
        const std::string text = "O" + std::to_string(octave) + letter.letter + accidental.mark;
        const Tune tune = ParseTune(text);
        ASSERT_EQ(tune.notes.size(), 1u) << text;
        const int from_a4 = (octave - 4) * 12 + letter.semitone + accidental.shift - 9;
        EXPECT_EQ(tune.notes[0].hz, 440.0 * std::pow(2.0, from_a4 / 12.0)) << text;
        ++notes;
      }
    }
  }
  EXPECT_EQ(notes, 7 * 7 * 5);
}

TEST(MusicScale, OctavesStayBetweenNoughtAndSix) {
  EXPECT_EQ(ParseTune("O9A").notes[0].hz, 440.0 * 4);
  EXPECT_EQ(ParseTune("O6>A").notes[0].hz, 440.0 * 4);
  EXPECT_EQ(ParseTune("O0<A").notes[0].hz, 440.0 / 16);
}

}  // namespace
}  // namespace corvreel
