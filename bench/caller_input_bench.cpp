// What the caller's typing costs the door: a pasted block of text (a long line of mixed keys
// with cursor keys and CR LF between lines, 0xFF doubled as telnet sends it) read in one go and
// taken key by key, with telnet on and off.
#include <benchmark/benchmark.h>

#include <string>

#include "terminal/caller_input.h"

namespace corvreel {
namespace {

std::string Paste(bool telnet) {
  std::string paste;
  while (paste.size() < 2048) {
    paste += "LUCKY ALICE bets 100 on the Diamond Reel\x1b[D\x1b[C";
    paste += telnet ? "\xff\xff\r\n" : "\xff\r\n";
  }
  return paste;
}

void BM_PastedBlock(benchmark::State& state) {
  const bool telnet = state.range(0) != 0;
  const std::string paste = Paste(telnet);
  std::int64_t keys = 0;
  for (auto _ : state) {
    CallerInput input;
    input.Start(telnet);
    input.Receive(paste, 0.0);
    for (std::string key; !(key = input.TakeKey(0.0)).empty();) ++keys;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * paste.size()));
  state.counters["keys"] =
      static_cast<double>(keys / static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PastedBlock)->ArgName("telnet")->Arg(0)->Arg(1);

}  // namespace
}  // namespace corvreel
