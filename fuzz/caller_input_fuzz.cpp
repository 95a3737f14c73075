// The caller's bytes as the line delivers them, through telnet and the key decoder. The first
// byte chooses telnet and the character set; the rest is cut into reads where a byte says so.
// Whatever comes, every key is one byte or a key that is no character, no terminal answer is a
// key, telnet's replies are telnet commands, and the keys and replies do not depend on how the
// line cut the bytes (but for the keys past the bound on those kept, which a read of more drops).
// What the input holds stays within its bound after every read, and the window size told is
// the same however the line cut the bytes.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_door.h"
#include "terminal/caller_input.h"

using namespace corvreel;

namespace {

struct Decoded {
  std::vector<std::string> keys;
  std::string replies;
  std::optional<WindowSize> window;  // the last window size told
};

Decoded Decode(bool telnet, CallerCharset charset, const std::vector<std::string_view>& reads) {
  CallerInput input;
  input.Start(telnet);
  input.SetCharset(charset);
  Decoded decoded;
  decoded.replies = input.TakeReplies();
  for (std::string_view read : reads) {
    input.Receive(read, 0.0);
    fuzz::Require(input.HeldBytes() <= kMostHeldBytes);
    for (std::string key; !(key = input.TakeKey(0.0)).empty();) decoded.keys.push_back(key);
    if (const auto window = input.TakeWindowSize()) decoded.window = window;
  }
  // Long after the last byte: a held ESC is a key by now.
  for (std::string key; !(key = input.TakeKey(10.0)).empty();) decoded.keys.push_back(key);
  decoded.replies += input.TakeReplies();
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool telnet = (data[0] & 1) != 0;
  const CallerCharset charset = (data[0] & 2) != 0 ? CallerCharset::kUtf8 : CallerCharset::kCp437;
  const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
  // Reads end after every byte 0x0A, 0x1B and 0xFF, the bytes where a careless reader goes wrong.
  std::vector<std::string_view> reads;
  std::size_t start = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\n' || c == '\x1b' || c == '\xff') {
      reads.push_back(bytes.substr(start, at + 1 - start));
      start = at + 1;
    }
  }
  reads.push_back(bytes.substr(start));
  // The door reads at most 4 KiB at a time; the whole input as one read must be no longer.
  if (bytes.size() > 4096) return 0;

  const Decoded whole = Decode(telnet, charset, {bytes});
  const Decoded split = Decode(telnet, charset, reads);
  // One read of more keys than are kept keeps the first of them; reads cut smaller keep more,
  // and those they keep begin with the same keys.
  if (whole.keys.size() < kKeysKept) {
    fuzz::Require(whole.keys == split.keys);
  } else {
    const auto kept = static_cast<std::ptrdiff_t>(kKeysKept);
    fuzz::Require(split.keys.size() >= kKeysKept);
    fuzz::Require(std::equal(whole.keys.begin(), whole.keys.begin() + kept, split.keys.begin()));
  }
  fuzz::Require(whole.replies == split.replies);
  // The window size told is the same however the line cut it, and only telnet tells one.
  fuzz::Require(whole.window == split.window);
  if (!telnet) fuzz::Require(!whole.window);
  if (whole.window) fuzz::Require(whole.window->columns <= 65535 && whole.window->rows <= 65535);
  for (const std::string& key : whole.keys) {
    fuzz::Require(key.size() == 1 || IsSilentKey(key));
    fuzz::Require(key.size() <= 40);
    fuzz::Require(!IsTerminalAnswer(key));
  }
  fuzz::Require(whole.replies.empty() || whole.replies[0] == '\xff');
  if (!telnet) fuzz::Require(whole.replies.empty());
  return 0;
}
