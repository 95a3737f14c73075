// What the door sends a UTF-8 caller leaves it in writes of whole characters, however the line
// takes them: a host that reads the door's terminal and decodes each read on its own cuts no
// character the door could have kept whole. The line here takes each system write only in part,
// at a random length, as a busy pseudo-terminal or socket does; the door resumes from the first
// byte not taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "door_fixture.h"
#include "platform/linux/caller_line.h"
#include "terminal/caller_charset.h"
#include "text_shape.h"

namespace corvreel {
namespace {

// A line whose every system write takes a random part of what it is offered.
class CuttingLine : public linux_platform::CallerLine {
 public:
  explicit CuttingLine(unsigned seed) : CallerLine("CUT"), random_(seed) {}
  int WatchFd() const override { return -1; }
  bool Carrier() override { return true; }
  void Close() override {}

  std::vector<std::string> door_writes;  // what the door handed the line, each write whole
  std::string taken;                     // what the line took, in order
  int system_writes = 0;

 protected:
  ssize_t WriteSome(std::string_view bytes) override {
    if (!resuming_) door_writes.emplace_back(bytes);
    ++system_writes;
    const std::size_t took = std::uniform_int_distribution<std::size_t>(1, bytes.size())(random_);
    taken.append(bytes.substr(0, took));
    resuming_ = took < bytes.size();
    return static_cast<ssize_t>(took);
  }
  ssize_t ReadSome(char*, std::size_t) override {
    errno = EAGAIN;
    return -1;
  }
  void WaitForRoom(double) override {}

 private:
  std::mt19937 random_;
  bool resuming_ = false;  // the door's write was taken in part: the next offers its rest
};

// True when `bytes` ends where a UTF-8 character ends.
bool EndsWholeCharacter(std::string_view bytes) {
  std::size_t start = bytes.size();
  while (start > 0 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return bytes.empty();
  const auto lead = static_cast<unsigned char>(bytes[start - 1]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return start - 1 + length == bytes.size();
}

std::string Asset(const char* name) {
  return testing::ReadFile(std::filesystem::path(CORVREEL_SOURCE_DIR) / "assets" / name);
}

TEST(WholeCharacters, NoWriteOfTheDoorEndsInsideACharacterHoweverTheLineTakesIt) {
  std::string every_byte;
  for (int round = 0; round < 80; ++round) {
    for (int byte = 32; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    every_byte += "\r\n";
  }
  struct Case {
    const char* name;
    std::string screen;
  };
  const Case cases[] = {
      {"the first screen", Asset("FIRST.IMG")},
      {"the casino", Asset("CORVREEL.IMG")},
      {"the instructions", Asset("CORVREEL.INS")},
      {"the news", Asset("NEWS.IMG")},
      {"every glyph, past the gathering's bound", every_byte},
  };
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      fake::FakeMachine machine;
      SessionState state;
      state.CommPort = "COM1:";
      CuttingLine line(seed);
      Door door{state, machine.Remote(), testing::FreshDir("game")};
      door.caller_settings.charset = CharsetChoice::kUtf8;
      door.AttachLink(&line);
      // Drawn in pieces of random length, as the game's steps draw a screen.
      std::mt19937 random(seed);
      for (std::size_t at = 0; at < c.screen.size();) {
        const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 700)(random);
        door.SendText(std::string_view(c.screen).substr(at, piece));
        at += piece;
        if (piece % 5 == 0) door.Flush();
      }
      door.Flush();
      ASSERT_EQ(line.taken, CallerTextEncoder().Encode(c.screen));
      EXPECT_TRUE(testing::ValidUtf8(line.taken));
      EXPECT_GT(line.system_writes, static_cast<int>(line.door_writes.size()));
      for (const std::string& write : line.door_writes) {
        EXPECT_TRUE(EndsWholeCharacter(write)) << write.size() << " bytes";
        EXPECT_LE(write.size(), kUtf8WriteLimit);
      }
    }
  }
}

}  // namespace
}  // namespace corvreel
