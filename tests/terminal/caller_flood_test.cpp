// A caller who floods the line: whatever comes and however much, the door holds no more of it
// than a small bound, reads it in bounded pieces, and goes on with the visit afterwards.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "door_fixture.h"
#include "terminal/caller_input.h"

namespace corvreel {
namespace {

using testing::DoorTest;

struct Flood {
  const char* name;
  bool telnet;
  std::string (*bytes)(std::size_t size);
  // Whether the flood holds keys an amount's field takes (a blank, digits, letters), with telnet
  // off and with it on; when it holds none, the field gets only what the caller types after it.
  bool typed;
  bool typed_under_telnet;
};

std::string Repeat(std::string_view unit, std::size_t size) {
  std::string out;
  while (out.size() < size) out.append(unit);
  return out;
}

const Flood kFloods[] = {
    {"a pasted text", false, [](std::size_t n) { return Repeat("The quick brown fox.\r\n", n); },
     true, true},
    {"0xFF without telnet", false, [](std::size_t n) { return std::string(n, '\xff'); }, false,
     false},
    {"IAC IAC under telnet", true, [](std::size_t n) { return Repeat("\xff\xff", n); }, false,
     false},
    // Without telnet, its x's are letters.
    {"an open subnegotiation", true,
     [](std::size_t n) { return "\xff\xfa\x18" + std::string(n, 'x'); }, true, false},
    {"option requests", true, [](std::size_t n) { return Repeat("\xff\xfd\x18\xff\xfb\x1f", n); },
     false, false},
    {"an endless escape sequence", false,
     [](std::size_t n) { return "\x1b[" + std::string(n, '1'); }, false, false},
    {"cursor position reports", false, [](std::size_t n) { return Repeat("\x1b[12;40R", n); },
     false, false},
    {"random bytes", true,
     [](std::size_t n) {
       std::mt19937 random(1994);
       std::string out(n, '\0');
       for (char& c : out) c = static_cast<char>(random());
       return out;
     },
     true, true},
};

TEST(CallerFlood, WhatIsHeldStaysWithinItsBoundWhateverComes) {
  constexpr std::size_t kFlood = 4 << 20;
  for (const Flood& flood : kFloods) {
    SCOPED_TRACE(flood.name);
    CallerInput input;
    input.Start(flood.telnet);
    const std::string bytes = flood.bytes(kFlood);
    std::size_t most = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kCallerReadBytes) {
      input.Receive(std::string_view(bytes).substr(at, kCallerReadBytes), 0.0);
      input.TakeReplies();  // each read's replies leave with the next write
      most = std::max(most, input.HeldBytes());
    }
    EXPECT_LE(most, kMostHeldBytes);
    // The caller can still type: after the flood and a prompt's dropping of type-ahead, a key
    // is a key.
    input.DropTypeAhead();
    input.Receive(flood.telnet ? "\xff\xf0q" : "\x1b\x1bq", 0.0);  // ends what the flood left open
    std::string last;
    for (std::string key; !(key = input.TakeKey(1.0)).empty();) last = key;
    EXPECT_EQ(last, "q");
  }
}

// The same floods at an entry field that refuses most of what comes (the bank's), with telnet
// on and off, and in UTF-8: every refused key is echoed and taken back, and what the door
// gathers of those answers (and of the console's) never passes its bound however long the
// flood; it leaves in writes of a bounded size, and, after a flood of nothing it takes, the
// field reads all of it and then takes the amount typed, 5, and nothing else.
struct FloodAtAField : DoorTest {
  void Run(const Flood& flood, bool telnet, CharsetChoice charset) {
    machine.link.telnet = telnet;
    door.caller_settings.charset = charset;
    door.AttachLink(&machine.link);
    machine.link.waiting = flood.bytes(2 << 20);
    // What the flood left open ends; then the caller types an amount.
    machine.input.Remote(telnet ? "\xff\xf0\x1b\x1b" : "\x1b\x1b", 1);
    machine.input.Remote("\b5\r", 1);
    const std::string amount = door.InputField(10, 48, 11);
    if (!(telnet ? flood.typed_under_telnet : flood.typed)) {
      EXPECT_EQ(amount, "5");
      EXPECT_TRUE(machine.link.waiting.empty()) << machine.link.waiting.size() << " bytes unread";
    }
    door.FlushOutput();
    // Room for a bound and what one piece of output adds to it, on each screen; a write of at
    // most one bound in UTF-8 (three bytes at most each).
    EXPECT_LE(door.GatheredBytes(), 4 * kMostGatheredBytes);
    EXPECT_LE(machine.link.largest_write, 3 * kMostGatheredBytes + 64);
  }
};

TEST_F(FloodAtAField, WhatIsGatheredForTheScreensStaysWithinItsBound) {
  for (const Flood& flood : kFloods) {
    for (const bool telnet : {false, true}) {
      for (const CharsetChoice charset : {CharsetChoice::kCp437, CharsetChoice::kUtf8}) {
        SCOPED_TRACE(std::string(flood.name) + (telnet ? ", telnet" : "") +
                     (charset == CharsetChoice::kUtf8 ? ", UTF-8" : ""));
        Run(flood, telnet, charset);
        machine.link.largest_write = 0;
      }
    }
  }
}

TEST_F(DoorTest, ATenMebibytePasteAtAFieldIsReadInBoundedPiecesAndTheVisitGoesOn) {
  const std::string paste(10 << 20, '7');
  machine.link.waiting = paste;
  // The field takes its six keys from the paste and ends without Enter.
  EXPECT_EQ(door.InputField(6, 15, 12), "777777");
  // What the door read is the type-ahead it dropped and a piece or two: never the whole paste.
  const std::size_t read = paste.size() - machine.link.waiting.size();
  EXPECT_LE(read, (kTypeAheadReads + 2) * kCallerReadBytes);
  // The caller stops; the next prompt takes the next key typed.
  machine.link.waiting.clear();
  machine.input.Remote("q", 0.5);
  door.GetKey("N");
  EXPECT_EQ(state.ExitReason, "Q");
}

}  // namespace
}  // namespace corvreel
