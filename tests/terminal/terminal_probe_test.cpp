// Asking the caller's terminal: real terminal emulators (libvterm reading UTF-8, and reading
// single bytes as a code page 437 terminal does) answer the door's question, and the door decides
// from what comes back; a CTerm answer, odd answers and no answer at all; how long it waits.
#include "terminal/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vterm_screen.h"

namespace corvreel {
namespace {

using testing::VtermScreen;

// A terminal's reply cut into its sequences, as the caller's input hands them over.
std::vector<std::string> Sequences(const std::string& reply) {
  std::vector<std::string> answers;
  std::size_t at = 0;
  while ((at = reply.find('\x1b', at)) != std::string::npos) {
    std::size_t end = at + 2;
    while (end < reply.size() && (reply[end] < 0x40 || reply[end] > 0x7E)) ++end;
    answers.push_back(reply.substr(at, end + 1 - at));
    at = end + 1;
  }
  return answers;
}

TerminalFacts Ask(const std::vector<std::string>& answers, bool* complete = nullptr) {
  TerminalProbe probe;
  for (const std::string& answer : answers) probe.Take(answer);
  if (complete != nullptr) *complete = probe.Complete();
  return probe.Facts();
}

// The door stops waiting once the question is complete: that must be the terminal's last
// answer, or an answer still on its way would be read as a key. On both kinds of terminal the
// probe is complete at the last answer and not one before, and the screen keeps no trace.
TEST(TerminalProbe, CompleteOnlyAtTheTerminalsLastAnswer) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "code page 437");
    VtermScreen terminal(utf8);
    terminal.Feed("\x1b[7;20Hmenu");
    terminal.Feed(TerminalProbe::Request());
    const std::vector<std::string> answers = Sequences(terminal.TakeAnswers());
    ASSERT_EQ(answers.size(), 3u);
    TerminalProbe probe;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      EXPECT_FALSE(probe.Complete()) << i;
      probe.Take(answers[i]);
    }
    EXPECT_TRUE(probe.Complete());
    EXPECT_EQ(probe.Facts().utf8, utf8);
    EXPECT_EQ(terminal.Row(7), std::u32string(80, U' '));
  }
}

TEST(TerminalProbe, Utf8TerminalStaysPut) {
  VtermScreen terminal(/*utf8=*/true);
  terminal.Feed("\x1b[5;10HBBS menu text");  // wherever the BBS left the cursor
  terminal.Feed(TerminalProbe::Request());
  const std::string reply = terminal.TakeAnswers();
  ASSERT_EQ(Sequences(reply).size(), 3u) << reply;
  bool complete = false;
  const TerminalFacts facts = Ask(Sequences(reply), &complete);
  EXPECT_TRUE(complete);
  EXPECT_TRUE(facts.answered);
  EXPECT_TRUE(facts.utf8);
  EXPECT_FALSE(facts.cterm);
  // The question leaves nothing on the row.
  EXPECT_EQ(terminal.Row(5), std::u32string(80, U' '));
}

TEST(TerminalProbe, SingleByteTerminalMovesThreeColumns) {
  VtermScreen terminal(/*utf8=*/false);
  terminal.Feed("\x1b[5;10HBBS menu text");
  terminal.Feed(TerminalProbe::Request());
  const std::string reply = terminal.TakeAnswers();
  EXPECT_EQ(Sequences(reply)[1], "\x1b[5;1R");
  EXPECT_EQ(Sequences(reply)[2], "\x1b[5;4R");
  bool complete = false;
  const TerminalFacts facts = Ask(Sequences(reply), &complete);
  EXPECT_TRUE(complete);
  EXPECT_TRUE(facts.answered);
  EXPECT_FALSE(facts.utf8);
  EXPECT_FALSE(facts.cterm);
  EXPECT_EQ(terminal.Row(5), std::u32string(80, U' '));
}

struct AnswerCase {
  const char* what;
  std::vector<std::string> answers;
  bool complete, answered, utf8, cterm;
};

TEST(TerminalProbe, DecidesFromTheAnswers) {
  const AnswerCase cases[] = {
      {"SyncTERM",
       {"\x1b[=67;84;101;114;109;1;316c", "\x1b[3;1R", "\x1b[3;4R"},
       true,
       true,
       false,
       true},
      {"CTerm without a version",
       {"\x1b[=67;84;101;114;109c", "\x1b[3;1R", "\x1b[3;4R"},
       true,
       true,
       false,
       true},
      {"nothing", {}, false, false, false, false},
      {"attributes only", {"\x1b[?1;2c"}, false, true, false, false},
      {"one position only", {"\x1b[?1;2c", "\x1b[3;1R"}, false, true, false, false},
      {"one cell for the three bytes", {"\x1b[3;1R", "\x1b[3;2R"}, true, true, true, false},
      {"two cells", {"\x1b[3;1R", "\x1b[3;3R"}, true, true, false, false},
      {"another row", {"\x1b[3;1R", "\x1b[4;1R"}, true, true, false, false},
      {"a third report changes nothing",
       {"\x1b[3;1R", "\x1b[3;4R", "\x1b[3;4R"},
       true,
       true,
       false,
       false},
      {"not CTerm: a longer first number",
       {"\x1b[=67;84;101;114;1090c"},
       false,
       true,
       false,
       false},
      {"not CTerm: VT attributes", {"\x1b[?67;84;101;114;109c"}, false, true, false, false},
      {"not answers",
       {"\x1b[6n", "\x1b[c", "\x1b[0c", "x", "", "\x1b", "\x1b[", "\x1b[R"},
       false,
       false,
       false,
       false},
      {"broken positions",
       {"\x1b[3R", "\x1b[;4R", "\x1b[3;R", "\x1b[3;4;5R", "\x1b[1234567;1R", "\x1b[-3;1R",
        "\x1b[3;1x"},
       false,
       false,
       false,
       false},
  };
  for (const AnswerCase& c : cases) {
    bool complete = false;
    const TerminalFacts facts = Ask(c.answers, &complete);
    EXPECT_EQ(complete, c.complete) << c.what;
    EXPECT_EQ(facts.answered, c.answered) << c.what;
    EXPECT_EQ(facts.utf8, c.utf8) << c.what;
    EXPECT_EQ(facts.cterm, c.cterm) << c.what;
  }
}

// How long the door waits, asked at 100 s on the clock: until anything comes back, 3 s, which a
// terminal 2 s of round trip away answers within; from the first thing that comes back (its
// round trip), a second past it, never less than a second after the asking nor past the 3 s.
TEST(TerminalProbe, TheWaitFollowsTheFirstThingHeard) {
  struct Case {
    const char* what;
    std::vector<double> heard;
    double deadline;
  };
  const Case cases[] = {
      {"nothing yet", {}, 103.0},         {"the loopback", {100.002}, 101.002},
      {"0.6 s each way", {101.2}, 102.2}, {"1 s each way", {102.0}, 103.0},
      {"farther still", {102.5}, 103.0},  {"only the first counts", {100.3, 101.5}, 101.3},
  };
  for (const Case& c : cases) {
    TerminalProbe probe(100.0);
    for (const double when : c.heard) probe.Heard(when);
    EXPECT_DOUBLE_EQ(probe.Deadline(), c.deadline) << c.what;
  }
}

struct DecideCase {
  CharsetChoice charset;
  MusicDialect music;
  TerminalFacts facts;
  CharsetChoice want_charset;
  MusicDialect want_music;
};

TEST(TerminalProbe, AutoSettingsDecided) {
  const TerminalFacts utf8{true, true, false}, cp437{true, false, false}, cterm{true, false, true},
      silent{false, false, false};
  using C = CharsetChoice;
  using M = MusicDialect;
  const DecideCase cases[] = {
      {C::kAuto, M::kAuto, utf8, C::kUtf8, M::kOff},
      {C::kAuto, M::kAuto, cp437, C::kCp437, M::kOff},
      {C::kAuto, M::kAuto, cterm, C::kCp437, M::kCterm},
      {C::kAuto, M::kAuto, silent, C::kCp437, M::kOff},
      // What the sysop set stays set.
      {C::kCp437, M::kBansi, utf8, C::kCp437, M::kBansi},
      {C::kUtf8, M::kClassic, cterm, C::kUtf8, M::kClassic},
      {C::kCp437, M::kClassic, silent, C::kCp437, M::kClassic},
      {C::kAuto, M::kOff, cterm, C::kCp437, M::kOff},
      // Music left to the terminal: CTerm's dialect for CTerm, none for any other, whatever the
      // character set the sysop chose.
      {C::kUtf8, M::kAuto, silent, C::kUtf8, M::kOff},
      {C::kCp437, M::kAuto, utf8, C::kCp437, M::kOff},
      {C::kCp437, M::kAuto, cp437, C::kCp437, M::kOff},
      {C::kCp437, M::kAuto, silent, C::kCp437, M::kOff},
      {C::kUtf8, M::kAuto, cterm, C::kUtf8, M::kCterm},
      {C::kCp437, M::kAuto, cterm, C::kCp437, M::kCterm},
  };
  for (const DecideCase& c : cases) {
    const CallerSettings decided = DecideSettings({c.charset, c.music}, c.facts);
    EXPECT_EQ(decided.charset, c.want_charset) << &c - cases;
    EXPECT_EQ(decided.music, c.want_music) << &c - cases;
  }
}

}  // namespace
}  // namespace corvreel
