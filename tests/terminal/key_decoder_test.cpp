// The caller's keys from the bytes a terminal sends, however the line splits them into reads.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvreel {
namespace {

using Keys = std::vector<std::string>;

// Every key the bytes give once nothing more is coming.
Keys Decode(const std::vector<std::string>& reads, CallerCharset charset, Keys* answers = nullptr) {
  // Each read is pushed 10 ms after the one before, then keys are taken one second past the last
  // read; Take gives an empty string when no key is ready, which ends the loop.
  KeyDecoder decoder;
  decoder.SetCharset(charset);
  double now = 0;
  Keys keys;
  for (const std::string& read : reads) {
    decoder.Push(read, now);
    now += 0.01;  // reads of one burst come close together
  }
  now += 1.0;  // long after the last byte
  for (std::string key; !(key = decoder.Take(now)).empty();) keys.push_back(key);
  if (answers != nullptr) *answers = decoder.TakeAnswers();
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
  // Cases that leave charset out are read as code page 437; only the UTF-8 cases set it.
  CallerCharset charset = CallerCharset::kCp437;
};

// In "every kind of Enter" the length 10 is given because of the NUL: the bytes 1, CR, LF, 2, CR,
// NUL, 3, LF, 4, CR give four keys and four Enters, so CR LF, CR NUL, a lone LF and a lone CR each
// count as one Enter.
const Case kCases[] = {
    {"a whole line",
     "LUCKY ALICE\r",
     {"L", "U", "C", "K", "Y", " ", "A", "L", "I", "C", "E", "\r"}},
    {"every kind of Enter",
     std::string("1\r\n2\r\0"
                 "3\n4\r",
                 10),
     {"1", "\r", "2", "\r", "3", "\r", "4", "\r"}},
    {"two Enters are two", "\r\r\n\n", {"\r", "\r", "\r"}},
    {"DEL is Backspace", "ab\x7f", {"a", "b", "\x08"}},
    {"cursor keys", "\x1b[A\x1bOP\x1b[1;5C5", {"\x1b[A", "\x1bOP", "\x1b[1;5C", "5"}},
    {"ESC then a letter", "\x1bx", {"\x1b", "x"}},
    {"a sequence cut by a control byte", "\x1b[1\r", {"\x1b[1", "\r"}},
    {"a terminal's answers are no keys",
     "\x1b[12;40R"
     "7\x1b[?1;2c",
     {"7"}},
    {"code page 437 bytes as they are", "\x82\x9c\xff", {"\x82", "\x9c", "\xff"}},
    {"UTF-8 letters", "\xc3\xa9\xc2\xa3q", {"\x82", "\x9c", "q"}, CallerCharset::kUtf8},
    {"UTF-8 with no glyph",
     "\xe2\x82\xac\xf0\x9f\x98\x80",
     {"\xe2\x82\xac", "\xf0\x9f\x98\x80"},
     CallerCharset::kUtf8},
    {"UTF-8 broken off",
     "\xc3"
     "A\x80",
     {"\xc3", "A", "\xc0\x80"},
     CallerCharset::kUtf8},
    {"UTF-8 posing as ASCII", "\xe0\x80\xb1", {"\xe0\x80\xb1"}, CallerCharset::kUtf8},
};

// Each case is decoded three ways: in one read, one byte a read, and split in two at every point;
// all three must give the same keys.
TEST(KeyDecoder, TheSameKeysHoweverTheLineSplitsTheBytes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode({c.bytes}, c.charset), c.keys) << "in one read";
    Keys one_by_one;
    std::vector<std::string> bytes;
    for (char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(Decode(bytes, c.charset), c.keys) << "a byte a read";
    // The split point runs from 1 to size minus 1, so neither part is empty.
    for (std::size_t at = 1; at < c.bytes.size(); ++at) {
      EXPECT_EQ(Decode({c.bytes.substr(0, at), c.bytes.substr(at)}, c.charset), c.keys)
          << "split at " << at;
    }
  }
}

// Cursor reports and device attribute answers are kept apart from the keys and come back only from
// TakeAnswers, in the order they arrived.
TEST(KeyDecoder, AnswersAreKeptForWhoeverAsked) {
  Keys answers;
  Decode({"\x1b[3;1R", "x\x1b[=67;84;101;114;109;1;316c"}, CallerCharset::kCp437, &answers);
  EXPECT_EQ(answers, (Keys{"\x1b[3;1R", "\x1b[=67;84;101;114;109;1;316c"}));

  // A flood of them holds only the newest.
  std::string flood;
  // 1,000 cursor reports in one read; only the last 16 are kept, with the newest at the back.
  for (int row = 1; row <= 1000; ++row) flood += "\x1b[" + std::to_string(row) + ";1R";
  Decode({flood}, CallerCharset::kCp437, &answers);
  ASSERT_EQ(answers.size(), 16u);
  EXPECT_EQ(answers.back(), "\x1b[1000;1R");
}

// A lone ESC is held back: Deadline gives the time it becomes the Esc key, and a negative value
// once nothing is held.
TEST(KeyDecoder, ALoneEscapeIsTheEscKeyOnlyOnceNothingFollowsInTime) {
  KeyDecoder decoder;
  decoder.Push("\x1b", 10.0);
  EXPECT_EQ(decoder.Take(10.1), "");
  EXPECT_DOUBLE_EQ(decoder.Deadline(), 10.0 + kLoneEscapeSeconds);
  EXPECT_EQ(decoder.Take(10.0 + kLoneEscapeSeconds), "\x1b");
  EXPECT_LT(decoder.Deadline(), 0);
  // The rest of a sequence that comes in time makes it one key.
  decoder.Push("\x1b", 20.0);
  // The rest of the sequence arrives 0.1 s after the ESC, the same gap after which the lone ESC
  // above was still held, so the three bytes come out as one key.
  decoder.Push("[B", 20.1);
  EXPECT_EQ(decoder.Take(30.0), "\x1b[B");
}

// After DropWholeKeys, bytes that finish a key already begun (the late LF of an Enter, the tail of
// an arrow) are dropped as well, so only the 7 remains.
TEST(KeyDecoder, DroppedTypeAheadTakesTheKeyStillArrivingAndTheRestOfItsEnter) {
  const std::pair<std::string, std::string> cases[] = {
      {"12\r", "\n7"},   // the LF of the Enter before comes late
      {"1\x1b[", "A7"},  // an arrow's last byte comes late
      {"1\x1b", "[A7"},  // and so do its last two
  };
  for (const auto& [before, after] : cases) {
    KeyDecoder decoder;
    decoder.Push(before, 0);
    decoder.DropWholeKeys();
    decoder.Push(after, 0.01);
    EXPECT_EQ(decoder.Take(1), "7") << before;
    EXPECT_EQ(decoder.Take(1), "") << before;
  }
}

// A parameter run of 100,000 digits yields a key of at most 40 bytes that still begins with the
// sequence's opening bytes.
TEST(KeyDecoder, AnEndlessSequenceHoldsLittle) {
  KeyDecoder decoder;
  decoder.Push("\x1b[" + std::string(100000, '1') + "m", 0);
  const std::string key = decoder.Take(1);
  EXPECT_LE(key.size(), 40u);
  EXPECT_TRUE(key.starts_with("\x1b[1"));
}

TEST(KeyDecoder, SilentKeysAreTheOnesThatAreNoCharacter) {
  for (const char* silent : {"\x1b", "\x1b[A", "\xe2\x82\xac", "\xc0\x80"}) {
    EXPECT_TRUE(IsSilentKey(silent)) << silent;
  }
  // The NUL-led key is built with an explicit length because a C string would end at its first
  // byte.
  EXPECT_TRUE(IsSilentKey(std::string("\0H", 2)));
  // The empty string, a code page 437 byte, Enter and Backspace all count as shown keys.
  for (const char* shown : {"A", "\r", "\x08", "\x82", " ", ""}) EXPECT_FALSE(IsSilentKey(shown));
}

}  // namespace
}  // namespace corvreel
