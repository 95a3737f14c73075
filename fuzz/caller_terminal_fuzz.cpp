// What the door reads of the caller's terminal and writes to it in UTF-8: the answers to the
// door's question (cursor reports, attributes) and the UTF-8 text encoder fed any bytes a screen
// file may hold. The encoder must give whole UTF-8, keep every ESC and give the same output
// however its input is cut; any answers must decide a character set and a music dialect.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/caller_charset.h"
#include "terminal/terminal_probe.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Whole UTF-8 characters only.
bool ValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    std::size_t more = lead < 0x80                    ? 0
                       : lead >= 0xC2 && lead <= 0xDF ? 1
                       : lead >= 0xE0 && lead <= 0xEF ? 2
                                                      : 9;
    if (more == 9) return false;
    for (; more > 0; --more, ++i) {
      if (i >= bytes.size() || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvreel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The encoder: valid UTF-8 out, every ESC kept, and the same output however the input is cut.
  const std::string whole = CallerTextEncoder().Encode(input);
  Check(ValidUtf8(whole));
  std::size_t escapes_in = 0, escapes_out = 0;
  for (const char c : input) escapes_in += c == '\x1b';
  for (const char c : whole) escapes_out += c == '\x1b';
  Check(escapes_in == escapes_out);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  CallerTextEncoder pieces;
  std::string out;
  pieces.Encode(input.substr(0, cut), out);
  pieces.Encode(input.substr(cut), out);
  Check(out == whole);

  // The answers: the input cut at each ESC, each piece one answer.
  TerminalProbe probe;
  std::size_t start = 0;
  for (std::size_t at = 1; at <= size; ++at) {
    if (at == size || input[at] == '\x1b') {
      probe.Take(input.substr(start, at - start));
      start = at;
    }
  }
  const TerminalFacts facts = probe.Facts();
  Check(!facts.utf8 || probe.Complete());
  const CallerSettings decided = DecideSettings({CharsetChoice::kAuto, MusicDialect::kAuto}, facts);
  Check(decided.charset != CharsetChoice::kAuto && decided.music != MusicDialect::kAuto);
  return 0;
}
