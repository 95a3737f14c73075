// The door and the caller's terminal: `auto` asks a terminal at the other end of the line (a
// UTF-8 one, a code page 437 one, CTerm, one that answers late, one that never answers) and the
// door then draws and reads keys in the character set decided; a UTF-8 caller's keys split
// across reads; the question's answers never keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "door_fixture.h"
#include "platform/fake/fake_platform.h"
#include "terminal/door.h"
#include "terminal/screen_file.h"
#include "terminal/terminal_probe.h"
#include "text_shape.h"
#include "vterm_screen.h"

namespace corvreel {
namespace {

using testing::VtermScreen;

// The caller's end of the fake line: a terminal that reads what the door sends and sends its
// answers back `delay` seconds later, and a person who types at given moments. Bytes arrive on
// the line at their moment; a key wait wakes for them, a pause does not.
class CallerEnd : public Waiter {
 public:
  using Terminal = std::function<std::string(std::string_view)>;
  CallerEnd(fake::FakeMachine& machine, Terminal terminal, double delay)
      : machine_(machine), terminal_(std::move(terminal)), delay_(delay) {}

  void Type(double at, std::string bytes) { arrivals_.emplace(at, std::move(bytes)); }

  void WaitForInput(double deadline, Watch watch) override {
    ++waits;
    const std::string_view fresh = std::string_view(machine_.link.sent).substr(read_);
    read_ = machine_.link.sent.size();
    if (!fresh.empty()) {
      if (std::string reply = terminal_(fresh); !reply.empty()) {
        arrivals_.emplace(machine_.clock.Monotonic() + delay_, std::move(reply));
      }
    }
    while (!arrivals_.empty() && arrivals_.begin()->first <= deadline) {
      machine_.clock.SleepUntil(arrivals_.begin()->first);
      machine_.link.waiting += arrivals_.begin()->second;
      arrivals_.erase(arrivals_.begin());
      if (watch == Watch::kKeyboardAndLink) return;
    }
    machine_.clock.SleepUntil(deadline);
  }

  int waits = 0;

 private:
  fake::FakeMachine& machine_;
  Terminal terminal_;
  double delay_;
  std::size_t read_ = 0;
  std::multimap<double, std::string> arrivals_;
};

// Terminals as the other end: libvterm reading UTF-8 or single bytes, answering as it does.
CallerEnd::Terminal Emulator(bool utf8) {
  auto screen = std::make_shared<VtermScreen>(utf8);
  return [screen](std::string_view bytes) {
    screen->Feed(bytes);
    return screen->TakeAnswers();
  };
}

// A terminal that answers the attributes request with `attributes` and moves `columns` for the
// no-break space (three on a code page 437 screen, none on a UTF-8 one).
CallerEnd::Terminal Answering(std::string attributes, int columns) {
  return [attributes, columns](std::string_view bytes) -> std::string {
    if (bytes.find("\x1b[0c") == std::string_view::npos) return {};
    return attributes + "\x1b[1;1R\x1b[1;" + std::to_string(1 + columns) + "R";
  };
}

// SyncTERM: code page 437, and CTerm in its attributes.
std::string Cterm(std::string_view bytes) {
  return Answering("\x1b[=67;84;101;114;109;1;316c", 3)(bytes);
}

std::string Silent(std::string_view) {
  return {};
}

struct CallerTerminalTest : ::testing::Test {
  fake::FakeMachine machine;
  SessionState state;
  std::unique_ptr<CallerEnd> caller;
  std::unique_ptr<Door> door;

  void Connect(CallerEnd::Terminal terminal, double delay, CallerSettings settings) {
    caller = std::make_unique<CallerEnd>(machine, std::move(terminal), delay);
    door = std::make_unique<Door>(state,
                                  Platform{machine.clock, machine.random, *caller, machine.keyboard,
                                           machine.console, machine.speaker, nullptr},
                                  testing::FreshDir("game"));
    state.CommPort = "COM1:";
    state.MinutesAllowed = 60;
    door->caller_settings = settings;
    door->AttachLink(&machine.link);
  }
  // What the caller received since the last look.
  std::string Sent() {
    door->Flush();
    std::string fresh = machine.link.sent.substr(looked_);
    looked_ = machine.link.sent.size();
    return fresh;
  }
  std::size_t looked_ = 0;
};

struct ProbeCase {
  const char* what;
  CallerEnd::Terminal terminal;
  double delay;
  CharsetChoice charset;
  MusicDialect music;
  double seconds;  // how long the door waited
  // The character set once a late answer has come, with the caller's first key.
  CharsetChoice then;
};

TEST_F(CallerTerminalTest, AutoAsksTheTerminalAndDecides) {
  // Music only for a terminal that says it plays it: CTerm. VT-class answers (libvterm's own
  // "?1;2", xterm's "?64" behind luit or a translating host, which moves three columns) and no
  // answer in time all mean no music, whatever the character set.
  const std::string xterm = "\x1b[?64;1;2;6;9;15;18;21;22c";
  const ProbeCase cases[] = {
      {"UTF-8, ?1;2", Emulator(true), 0.05, CharsetChoice::kUtf8, MusicDialect::kOff, 0.05,
       CharsetChoice::kUtf8},
      {"code page 437, ?1;2", Emulator(false), 0.05, CharsetChoice::kCp437, MusicDialect::kOff,
       0.05, CharsetChoice::kCp437},
      {"xterm behind luit, ?64", Answering(xterm, 3), 0.05, CharsetChoice::kCp437,
       MusicDialect::kOff, 0.05, CharsetChoice::kCp437},
      {"xterm in UTF-8, ?64", Answering(xterm, 0), 0.05, CharsetChoice::kUtf8, MusicDialect::kOff,
       0.05, CharsetChoice::kUtf8},
      {"CTerm", Cterm, 0.3, CharsetChoice::kCp437, MusicDialect::kCterm, 0.3,
       CharsetChoice::kCp437},
      // A line of 1.2 s and 2 s of round trip: the door waits for the answers.
      {"CTerm, 1.2 s away", Cterm, 1.2, CharsetChoice::kCp437, MusicDialect::kCterm, 1.2,
       CharsetChoice::kCp437},
      {"UTF-8, 2 s away", Emulator(true), 2.0, CharsetChoice::kUtf8, MusicDialect::kOff, 2.0,
       CharsetChoice::kUtf8},
      // Past the longest wait, 3 s, the door goes on without them.
      {"CTerm, late", Cterm, 3.5, CharsetChoice::kCp437, MusicDialect::kOff, 3.0,
       CharsetChoice::kCp437},
      // The late answers still count: from them on, the screen is UTF-8.
      {"UTF-8, late", Emulator(true), 3.5, CharsetChoice::kCp437, MusicDialect::kOff, 3.0,
       CharsetChoice::kUtf8},
      {"none", Silent, 0.0, CharsetChoice::kCp437, MusicDialect::kOff, 3.0, CharsetChoice::kCp437},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    machine.link = fake::FakeLink();
    looked_ = 0;
    Connect(c.terminal, c.delay, {CharsetChoice::kAuto, MusicDialect::kAuto});
    const double start = machine.clock.Monotonic();
    door->SetUpCallerTerminal();
    EXPECT_EQ(door->caller_settings.charset, c.charset);
    EXPECT_EQ(door->caller_settings.music, c.music);
    EXPECT_NEAR(machine.clock.Monotonic() - start, c.seconds, 1e-9);
    EXPECT_EQ(caller->waits, 1);                  // slept once, until the answers or the deadline
    EXPECT_EQ(Sent(), TerminalProbe::Request());  // the question alone, exactly

    // The caller's next key is a key; an answer that came late is none, and drops nothing.
    caller->Type(machine.clock.Monotonic() + 1.0, "y");
    door->GetKey("N");
    EXPECT_EQ(state.ExitReason, "Y");
    // The screen and the keys in the character set decided, late answers counted.
    EXPECT_EQ(door->caller_settings.charset, c.then);
    const bool utf8 = c.then == CharsetChoice::kUtf8;
    door->SendText("\xc9\x03 \x82");
    EXPECT_EQ(Sent(), utf8 ? "╔♥ é" : "\xc9\x03 \x82");
    caller->Type(machine.clock.Monotonic() + 1.0, "é");
    door->GetKey("N");
    EXPECT_EQ(state.ExitReason, utf8 ? "\x82" : "\xc3");
  }
}

TEST_F(CallerTerminalTest, ALateAnswerInTheMiddleOfAnEntryTakesNoKeyAndDrawsTheScreenAgain) {
  Connect(Emulator(true), 4.05, {CharsetChoice::kAuto, MusicDialect::kClassic});
  door->SetUpCallerTerminal();
  EXPECT_EQ(door->caller_settings.charset, CharsetChoice::kCp437);
  door->SendText("\x1b[2J\x1b[1;44m\xc9\xcd\xbb");  // a screen: a frame's top in code page 437
  caller->Type(4.0, "12");
  caller->Type(4.1, "3\r");  // the answers came at 4.05, between the keys
  EXPECT_EQ(door->InputField(10, 48, 11), "123");
  // The terminal is UTF-8 after all: the screen in view is drawn again in it, the entry too,
  // and the entry goes on.
  EXPECT_EQ(door->caller_settings.charset, CharsetChoice::kUtf8);
  EXPECT_EQ(Sent(),
            std::string(TerminalProbe::Request()) +
                "\x1b[2J\x1b[1;44m\xc9\xcd\xbb\x1b[11;48H1\x1b[11;48H          \x1b[11;48H12" +
                "\x1b[0m\x1b[2J\x1b[2J\x1b[1;44m╔═╗\x1b[11;48H1\x1b[11;48H          "
                "\x1b[11;48H12" +
                "3\r");
}

TEST_F(CallerTerminalTest, AQuestionOverTelnetGoesAfterTheOffers) {
  machine.link.telnet = true;
  // A telnet client agrees to the offers, and its terminal (UTF-8) sees only the question.
  auto screen = std::make_shared<VtermScreen>(true);
  Connect(
      [screen](std::string_view bytes) {
        const std::string_view offers = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f";
        if (bytes.starts_with(offers)) bytes.remove_prefix(offers.size());
        screen->Feed(bytes);
        return "\xff\xfd\x01\xff\xfd\x03" + screen->TakeAnswers();
      },
      0.1, {CharsetChoice::kAuto, MusicDialect::kAuto});
  door->SetUpCallerTerminal();
  EXPECT_EQ(door->caller_settings.charset, CharsetChoice::kUtf8);
  EXPECT_EQ(door->caller_settings.music, MusicDialect::kOff);
  EXPECT_EQ(Sent(), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f" + std::string(TerminalProbe::Request()));
}

// A telnet client that agrees to the door's offers, as the web page does (its window's size
// told too), in front of `terminal`, which sees only what follows the offers.
CallerEnd::Terminal TelnetClient(CallerEnd::Terminal terminal) {
  return [terminal](std::string_view bytes) {
    const std::string_view offers = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f";
    std::string reply;
    if (bytes.starts_with(offers)) {
      bytes.remove_prefix(offers.size());
      reply = std::string(
          "\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 18);
    }
    return reply + terminal(bytes);
  };
}

// A UTF-8 terminal a second away each way, on a plain line and behind a telnet client: every
// byte the door sends it, from the question through the first screen (FIRST.IMG, code page 437
// art) to the caller's first key, is UTF-8 (telnet's offers aside).
TEST_F(CallerTerminalTest, AUtf8TerminalASecondAwayEachWayIsSentOnlyUtf8) {
  const std::string offers = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f";
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet" : "plain");
    machine.link = fake::FakeLink();
    machine.link.telnet = telnet;
    Connect(telnet ? TelnetClient(Emulator(true)) : Emulator(true), 2.0,
            {CharsetChoice::kAuto, MusicDialect::kAuto});
    std::filesystem::copy_file(std::filesystem::path(CORVREEL_SOURCE_DIR) / "assets" / "FIRST.IMG",
                               door->dir / "FIRST.IMG");
    door->SetUpCallerTerminal();
    ShowScreenFile(*door, "FIRST.IMG", "Y");
    caller->Type(machine.clock.Monotonic() + 1.0, "\r");
    door->GetKey("N");
    door->Flush();
    std::string sent = machine.link.sent;
    if (telnet) {
      ASSERT_TRUE(sent.starts_with(offers));
      sent.erase(0, offers.size());
    }
    EXPECT_EQ(door->caller_settings.charset, CharsetChoice::kUtf8);
    EXPECT_GT(sent.size(), 4000u);  // the first screen is there
    EXPECT_TRUE(testing::ValidUtf8(sent));
  }
}

// How long the door waits for a terminal that never answers follows the line: a telnet client's
// reply to the offers ends the line's round trip, and the door waits a second past it; a line
// that sends nothing back is waited for as long as a terminal 2 s away needs.
TEST_F(CallerTerminalTest, TheWaitForASilentTerminalFollowsTheLinesRoundTrip) {
  struct Line {
    const char* what;
    bool telnet;
    double round_trip;
    double waited;
  };
  const Line lines[] = {
      {"telnet on the loopback", true, 0.01, 1.01},
      {"telnet 1.2 s away", true, 1.2, 2.2},
      {"telnet 2.5 s away", true, 2.5, 3.0},
      {"no telnet", false, 0.01, 3.0},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.what);
    machine.link = fake::FakeLink();
    machine.link.telnet = line.telnet;
    Connect(TelnetClient(Silent), line.round_trip, {CharsetChoice::kAuto, MusicDialect::kAuto});
    const double start = machine.clock.Monotonic();
    door->SetUpCallerTerminal();
    EXPECT_NEAR(machine.clock.Monotonic() - start, line.waited, 1e-9);
    EXPECT_EQ(door->caller_settings.charset, CharsetChoice::kCp437);
  }
}

// A report the BBS asked for and the caller's terminal answered late is no answer to the door:
// taken as this question's first position it would make a code page 437 terminal look UTF-8.
TEST_F(CallerTerminalTest, AnAnswerThatCameBeforeTheQuestionCountsForNothing) {
  Connect(Emulator(false), 0.05, {CharsetChoice::kAuto, MusicDialect::kAuto});
  machine.link.waiting = "\x1b[1;1R";
  door->SetUpCallerTerminal();
  EXPECT_EQ(door->caller_settings.charset, CharsetChoice::kCp437);
}

// Music left to the terminal under a chosen UTF-8: the question still goes out as it is, not
// turned into UTF-8 itself, and a CTerm terminal gets its dialect.
TEST_F(CallerTerminalTest, MusicAloneLeftToTheTerminalAsksInRawBytes) {
  Connect(Cterm, 0.1, {CharsetChoice::kUtf8, MusicDialect::kAuto});
  door->SetUpCallerTerminal();
  EXPECT_EQ(Sent(), TerminalProbe::Request());
  EXPECT_EQ(door->caller_settings.charset, CharsetChoice::kUtf8);
  EXPECT_EQ(door->caller_settings.music, MusicDialect::kCterm);
  door->SendText("\xb0");
  EXPECT_EQ(Sent(), "░");
}

// What the sysop set needs no question: nothing is sent and nothing waited for.
TEST_F(CallerTerminalTest, ChosenSettingsAskNothing) {
  Connect(Emulator(true), 0.05, {CharsetChoice::kUtf8, MusicDialect::kBansi});
  door->SetUpCallerTerminal();
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(machine.clock.Monotonic(), 0.0);
  EXPECT_EQ(door->caller_settings.charset, CharsetChoice::kUtf8);
  EXPECT_EQ(door->caller_settings.music, MusicDialect::kBansi);
  // A chosen UTF-8 holds from the line's first byte.
  door->SendText("\xdb");
  EXPECT_EQ(Sent(), "█");
}

TEST_F(CallerTerminalTest, ALocalVisitAsksNothing) {
  Connect(Emulator(true), 0.05, {CharsetChoice::kAuto, MusicDialect::kAuto});
  state.CommPort = "LOCAL";
  door->SetUpCallerTerminal();
  EXPECT_EQ(machine.link.sent, "");
  EXPECT_EQ(machine.clock.Monotonic(), 0.0);
}

// A UTF-8 caller's characters are one key each however the line splits them: £ is code page
// 437's 0x9C (echoed as £, refused by the field and taken back), € has no place in the page and
// is a key no field takes and nothing shows.
TEST_F(CallerTerminalTest, Utf8KeysSplitAcrossReadsAreOneKeyEach) {
  const std::string typed = "a£€b\r";
  for (std::size_t cut = 0; cut <= typed.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    Connect(Silent, 0, {CharsetChoice::kUtf8, MusicDialect::kClassic});
    caller->Type(1.0, typed.substr(0, cut));
    caller->Type(1.5, typed.substr(cut));
    EXPECT_EQ(door->InputField(20, 47, 12), "AB");
    EXPECT_EQ(Sent(),
              "\x1b[12;47HA\x1b[12;47H                    \x1b[12;47HA£\x08 \x08"
              "B\r");
  }
  // Three reads for the three bytes of €, then £ at a prompt.
  Connect(Silent, 0, {CharsetChoice::kUtf8, MusicDialect::kClassic});
  caller->Type(1.0, "\xe2");
  caller->Type(1.1, "\x82");
  caller->Type(1.2, "\xac");
  door->GetKey("Y");
  EXPECT_EQ(state.ExitReason, "\xe2\x82\xac");
  caller->Type(2.0, "\xc2");
  caller->Type(2.1, "\xa3");
  door->GetKey("Y");
  EXPECT_EQ(state.ExitReason, "\x9c");
  EXPECT_EQ(Sent(), "£");
}

}  // namespace
}  // namespace corvreel
