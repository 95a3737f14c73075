// The initiation's sound questions in every music dialect: the same questions in the same places,
// the same answers giving the same sound mode; only the test tune's own bytes differ.
#include <gtest/gtest.h>

#include <string>

#include "door_fixture.h"
#include "game/initiation.h"
#include "terminal/caller_settings.h"

namespace corvreel {
namespace {

using testing::Count;

constexpr char kTune[] = "MBO2L16G";

struct Dialect {
  MusicDialect dialect;
  const char* tune;  // the test tune as each dialect sends it
};

constexpr Dialect kDialects[] = {
    {MusicDialect::kClassic, "\x1b[MBO2L16G\x0e"},
    {MusicDialect::kBansi, "\x1b[NMBO2L16G\x0e"},
    {MusicDialect::kCterm, "\x1b[|MBO2L16G\x0e"},
    {MusicDialect::kOff, ""},
};

struct Initiation {
  std::string caller;  // what the caller received, the tunes taken out
  std::string sound_mode;
  int tunes;
};

// The initiation for a caller who answers `keys`, in a dialect.
Initiation Initiate(const Dialect& dialect, const std::string& keys) {
  fake::FakeMachine machine;
  SessionState state;
  state.CommPort = "COM2:";
  state.MinutesAllowed = 60;
  state.UserName = "JOHN Q PUBLIC";
  state.FanfareTune = kTune;
  state.PlayerIndex = 3;
  Door door(state, machine.Remote(), testing::FreshDir("game"));
  door.caller_settings.music = dialect.dialect;
  machine.input.RemoteKeys(keys);
  RookieInitiation(door);
  door.Flush();
  Initiation run{machine.link.sent, state.SoundMode, 0};
  if (*dialect.tune != '\0') {
    for (auto at = run.caller.find(dialect.tune); at != std::string::npos;
         at = run.caller.find(dialect.tune)) {
      run.caller.erase(at, std::string(dialect.tune).size());
      ++run.tunes;
    }
  }
  return run;
}

TEST(InitiationInEveryDialect, AsksTheSameQuestionsAndTakesTheSameAnswers) {
  // Music heard; no music but bells; nothing; an unclear answer and the test again.
  for (const std::string keys : {"YY\r", "YNYY\r", "YNN\r", "YXY\r"}) {
    SCOPED_TRACE(keys);
    const Initiation classic = Initiate(kDialects[0], keys);
    EXPECT_EQ(Count(classic.caller, "Did you hear anything? <Y/N> "), keys == "YY\r" ? 1 : 2);
    EXPECT_EQ(Count(classic.caller,
                    "Is Online Music activated in your Comm Program? (i.e. "
                    "ALT-M) <Y/N> "),
              1);
    for (const Dialect& dialect : kDialects) {
      const Initiation run = Initiate(dialect, keys);
      EXPECT_EQ(run.caller, classic.caller) << static_cast<int>(dialect.dialect);
      EXPECT_EQ(run.sound_mode, classic.sound_mode) << static_cast<int>(dialect.dialect);
      if (dialect.dialect != MusicDialect::kOff) {
        EXPECT_EQ(run.tunes, keys == "YXY\r" ? 2 : 1);
      }
    }
  }
}

}  // namespace
}  // namespace corvreel
