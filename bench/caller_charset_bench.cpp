// What the caller's UTF-8 costs: a full screen of code page 437 art (line and block characters,
// a colour change every eight cells, a tune) through the UTF-8 text encoder, as every screen
// update of a UTF-8 caller goes.
#include <benchmark/benchmark.h>

#include <string>

#include "terminal/caller_charset.h"

namespace corvreel {
namespace {

std::string ArtScreen() {
  std::string screen = "\x1b[2J";
  for (int row = 1; row <= 24; ++row) {
    screen += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 0; column < 80; ++column) {
      if (column % 8 == 0) screen += "\x1b[1;3" + std::to_string(column / 8 % 8) + ";40m";
      screen += static_cast<char>(0xB0 + (row + column) % 48);
    }
  }
  return screen + "\x1b[24;1H\x1b[MBO3L44F\x0e\r";
}

void BM_Utf8Screen(benchmark::State& state) {
  const std::string screen = ArtScreen();
  CallerTextEncoder encoder;
  std::string out;
  for (auto _ : state) {
    out.clear();
    encoder.Encode(screen, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * screen.size()));
}
BENCHMARK(BM_Utf8Screen);

}  // namespace
}  // namespace corvreel
