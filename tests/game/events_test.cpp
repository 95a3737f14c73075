/*
 * Tests the casino's chance events. The mugger, sweepstakes and tip boxes are rendered through a
 * small cursor interpreter and compared cell by cell. The mugging's outcome table is checked on
 * its own, and EventTest is driven with a clock set so the random draws come out as chosen. The
 * fixture prepares the screen texts and writes CORVREEL.IMG, so a redrawn machine screen shows up
 * in the output as the word MACHINE.
 */
#include "game/events.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "door_fixture.h"
#include "forced_rolls.h"
#include "game/screen_texts.h"

namespace corvreel {
namespace {

using testing::TimeOfDayGiving;

std::string Times(std::string_view piece, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// The visible characters a byte stream leaves on an 80 by 25 screen ('~' where nothing was
// written). Understands the cursor moves the boxes use; colours are skipped.
std::array<std::string, 26> Render(std::string_view bytes) {
  // Rows and columns are 1-based as on the terminal, so row 0 and column 0 of each 81-character
  // string stay '~' and only rows 1 to 25 are compared.
  std::array<std::string, 26> rows;
  rows.fill(std::string(81, '~'));
  int row = 1, column = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A plain byte is put at the cursor and moves it one column right; there is no wrapping at the
    // screen's edge.
    if (bytes[i] != '\x1b') {
      rows[row][column++] = bytes[i];
      continue;
    }
    // The escape's final byte is taken as the first H, C or m after "ESC[", so only those
    // sequences are expected in a box's bytes.
    const std::size_t end = bytes.find_first_of("HCm", i + 2);
    const std::string args(bytes.substr(i + 2, end - i - 2));
    if (bytes[end] == 'H') {
      const std::size_t semi = args.find(';');
      // A bare "ESC[H" goes home to row 1, column 1; "ESC[12;21H" goes to row 12, column 21.
      row = args.empty() ? 1 : std::stoi(args.substr(0, semi));
      column = args.empty() ? 1 : std::stoi(args.substr(semi + 1));
    } else if (bytes[end] == 'C') {
      // A forward move adds its count to the column, while an 'm' sequence changes only colour and
      // so moves nothing.
      column += std::stoi(args);
    }
    // Setting i to the final byte lets the loop's increment step past the whole sequence.
    i = end;
  }
  return rows;
}

struct BoxLine {
  int row, column;
  std::string text;
};

struct BoxCase {
  const char* name;
  std::string (*build)();
  std::vector<BoxLine> lines;
  std::string ending;
  friend void PrintTo(const BoxCase& box, std::ostream* out) { *out << box.name; }
};

class EventBoxTest : public ::testing::TestWithParam<BoxCase> {};

// Every box starts the same way: home, then one line down at a time to row 9, then 18 columns
// right. This puts the cursor at row 9, column 19, the box's top-left corner.
TEST_P(EventBoxTest, DrawsFrameTextAndShadowInPlace) {
  const BoxCase& box = GetParam();
  const std::string bytes = box.build();
  EXPECT_TRUE(bytes.starts_with(
      "\x1b[H\x1b[2;1H\x1b[3;1H\x1b[4;1H\x1b[5;1H\x1b[6;1H\x1b[7;1H\x1b[8;1H\x1b[9;1H\x1b[18C"));
  EXPECT_TRUE(bytes.ends_with(box.ending));
  std::array<std::string, 26> expected;
  expected.fill(std::string(81, '~'));
  // The expected lines are laid over a screen of '~', so any cell a box writes outside its lines
  // makes its row differ.
  for (const BoxLine& line : box.lines)
    expected[line.row].replace(line.column, line.text.size(), line.text);
  const auto shown = Render(bytes);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(shown[row], expected[row]) << box.name << " row " << row;
}

const std::string kRule = "\xc4", kShade = "\xdb";

// Each side row carries a shade byte just past its right edge, and the bottom shadow row starts
// four columns in from the frame. The mugger and sweepstakes boxes are 40 wide with the shadow at
// column 23; the tip box is 42 wide with it at column 22. Tests are named after each case's name.
INSTANTIATE_TEST_SUITE_P(
    Boxes, EventBoxTest,
    ::testing::Values(
        BoxCase{"mugger",
                &MuggerScreen,
                {{9, 19, "\xda" + Times(kRule, 40) + "\xbf"},
                 {10, 19, "\xb3    A HUGE, SLEAZY, LOOKING CHARACTER   \xb3\xdb"},
                 {11, 19, "\xb3   JUMPS OUT, AND GRABS YOUR BUCKET OF  \xb3\xdb"},
                 {12, 19, "\xb3    MONEY!!  HEY! HE'S GETTING AWAY!!   \xb3\xdb"},
                 {13, 19, "\xb3     DO YOU TRY TO STOP HIM OR NOT??    \xb3\xdb"},
                 {14, 19, "\xc0" + Times(kRule, 16) + "< Y/N >" + Times(kRule, 17) + "\xd9\xdb"},
                 {15, 23, Times("\xdf", 39)}},
                "\x1b[16;1H\x1b[0m"},
        BoxCase{"sweepstakes",
                &SweepstakesScreen,
                {{9, 19, "\xda" + Times(kRule, 40) + "\xbf"},
                 {10, 19, "\xb3  CASINO MANAGEMENT ANNOUNCES THAT YOU  \xb3\xdb"},
                 {11, 19, "\xb3  ARE THE WINNER OF THEIR NEW PREFERRED \xb3\xdb"},
                 {12, 19, "\xb3  CUSTOMER SWEEPSTAKES. YOU POSE FOR    \xb3\xdb"},
                 {13, 19, "\xb3  PICTURES, ACCEPTING THE $1000 PRIZE!  \xb3\xdb"},
                 {14, 19, "\xc0" + Times(kRule, 17) + "<ENTER>" + Times(kRule, 16) + "\xd9\xdb"},
                 {15, 23, Times("\xdf", 39)}},
                "\x1b[17;1H\x1b[1;37;40m"},
        BoxCase{"tip",
                &TipScreen,
                {{9, 19, "\xda" + Times(kRule, 42) + "\xbf"},
                 {10, 19, "\xb3 THAT MYSTERIOUS LOOKING WOMAN SLIPS OVER \xb3\xdb"},
                 {11, 19, "\xb3  TO YOU AND SAYS PSSST! TRY OUT MACHINE  \xb3\xdb"},
                 {12, 19, "\xb3    .. IT'S READY TO REALLY PAY OFF BIG!! \xb3\xdb"},
                 {13, 19, "\xc0" + Times(kRule, 17) + "<ENTER>" + Times(kRule, 18) + "\xd9\xdb"},
                 {14, 22, Times("\xdf", 43)}},
                "\x1b[16;1H\x1b[1;37;40m"}),
    [](const auto& test) { return std::string(test.param.name); });

// The question blinks in yellow, then its attributes are set back to the box's own before the side
// is drawn.
TEST(EventBoxTest, MuggerQuestionBlinksAndPromptIsYellow) {
  const std::string box = MuggerScreen();
  EXPECT_NE(box.find("     \x1b[5;1;33mDO YOU TRY TO STOP HIM OR NOT??    \x1b[0;1;37;41m\xb3"),
            std::string::npos);
  EXPECT_NE(box.find("< \x1b[33mY/N\x1b[37m >"), std::string::npos);
}

struct MugCase {
  int outcome;
  std::int32_t cash;
  std::int32_t left;
  const char* line;
};

class MugOutcomeTest : public ::testing::TestWithParam<MugCase> {};

TEST_P(MugOutcomeTest, ChangesCashAsTheOutcomeSays) {
  const MugCase& m = GetParam();
  // MugOutcomeFor takes an outcome number and the cash on hand, and gives the cash left and the
  // result line shown.
  const MugOutcome outcome = MugOutcomeFor(m.outcome, m.cash);
  EXPECT_EQ(outcome.cash, m.left);
  EXPECT_EQ(outcome.result, m.line);
}

constexpr const char* kRunsOff = " GOOD JOB!! HE RUNS OFF WITHOUT A CENT! ";
constexpr const char* kPain = "  OH NO! YOU WAKE UP IN TERRIBLE PAIN!! ";
constexpr const char* kReward = " YES! YOU WRESTLE HIM DOWN! REWARD=$500 ";
constexpr const char* kMost = "  OHH NOO!! HE GOT MOST OF YOUR MONEY!! ";

// Outcomes 1 and 2 keep the cash, 3 and 4 lose it all, and 5 and 6 add 500, even to nothing.
// Outcomes 7 and 8 leave a part: 1000 leaves 217, 46 and 47 both leave 10, 4 leaves nothing, and
// the int32 maximum leaves 466844280 without overflowing.
INSTANTIATE_TEST_SUITE_P(Outcomes, MugOutcomeTest,
                         ::testing::Values(MugCase{1, 1000, 1000, kRunsOff},
                                           MugCase{2, 1000, 1000, kRunsOff},
                                           MugCase{3, 1000, 0, kPain}, MugCase{4, 1000, 0, kPain},
                                           MugCase{5, 0, 500, kReward},
                                           MugCase{6, 1000, 1500, kReward},
                                           MugCase{7, 1000, 217, kMost}, MugCase{8, 46, 10, kMost},
                                           MugCase{7, 47, 10, kMost}, MugCase{7, 4, 0, kMost},
                                           MugCase{7, 2147483647, 466844280, kMost}));

struct EventTestFixture : testing::DoorTest {
  EventTestFixture() {
    PrepareScreenTexts(state);
    state.MachineNo = 5;
    state.SoundMode = "N";
    state.MenuEcho = "N";
    state.Cash = 1000;
    testing::WriteFile(dir / "CORVREEL.IMG", "MACHINE\r\n");
  }
  // The event pair holds `previous`, and the clock is set so the event test's draws are `rolls`.
  void Rolls(float previous, const std::vector<int>& rolls) {
    // EventTest moves this value into PreviousRoll and stores its new draw here, so the pair it
    // judges is this value and the first draw.
    state.EventRoll = previous;
    machine.clock.SetTimeOfDay(TimeOfDayGiving(rolls));
  }
};

TEST_F(EventTestFixture, NoEventWithoutTheRightPair) {
  Rolls(3, {1});  // a 1 after a 3 is no tip
  // With no event, EventTest sends nothing and returns to waiting at the menu.
  EXPECT_EQ(EventTest(door), AfterEvent::kMenuWait);
  EXPECT_EQ(state.EventRoll, 1);
  EXPECT_EQ(state.PreviousRoll, 3);
  EXPECT_EQ(Caller(), "");
}

TEST_F(EventTestFixture, TipNeverNamesTheCurrentMachineNorNineOrTen) {
  // The draw 1 after a 2 is a tip. The next draws, 8 (the current machine) and 9, are drawn again,
  // so the tip names machine 3.
  state.MachineNo = 8;
  Rolls(2, {1, 8, 9, 3});
  machine.input.RemoteKeys("\r");
  EXPECT_EQ(EventTest(door), AfterEvent::kRedrawMachine);
  const std::string out = Caller();
  // The machine's number is written inside the box at row 12, column 21.
  EXPECT_TRUE(out.starts_with(state.TipScreen + "\x1b[12;21H\x1b[33;40m 3 \x1b[37;42m\x1b[0m"));
  // After Enter, the machine screen read from CORVREEL.IMG is drawn without clearing the screen
  // first.
  EXPECT_TRUE(out.ends_with("\x1b[1;37;44mMACHINE\n\r\r"));  // the machine screen, not cleared
  EXPECT_EQ(state.Cash, 1000);
  // The single Enter is all the tip reads.
  EXPECT_TRUE(machine.input.Done());
}

TEST_F(EventTestFixture, SweepstakesAddsAThousand) {
  state.Cash = 0;
  // A 6 after a 2 is the sweepstakes, adding 1000 to cash.
  Rolls(2, {6});
  machine.input.RemoteKeys("\r");
  EXPECT_EQ(EventTest(door), AfterEvent::kRedrawMachine);
  EXPECT_EQ(state.Cash, 1000);
  EXPECT_TRUE(Caller().starts_with(state.SweepstakesScreen));
  EXPECT_TRUE(machine.input.Done());
}

struct MuggerCase {
  const char* keys;
  std::int32_t cash;
  std::vector<int> rolls;  // the event roll, then the fight's rolls
  std::int32_t left;
  const char* line;
};

class MuggerTest : public EventTestFixture, public ::testing::WithParamInterface<MuggerCase> {};

TEST_P(MuggerTest, TakesTheKeyAndSettlesTheCash) {
  const MuggerCase& m = GetParam();
  state.Cash = m.cash;
  // A previous 1 followed by a first draw of 4 brings the mugger; any further rolls are the
  // fight's.
  Rolls(1, m.rolls);
  machine.input.RemoteKeys(std::string(m.keys) + "\r");
  EXPECT_EQ(EventTest(door), AfterEvent::kRedrawMachine);
  EXPECT_EQ(state.Cash, m.left);
  EXPECT_EQ(state.MugResult, m.line);
  // After the box, the result line is written at row 13, column 20, and the Enter prompt at row
  // 14, column 37.
  EXPECT_NE(
      Caller().find(state.MuggerScreen + "\x1b[13;20H\x1b[1;33;41m" + m.line + "\x1b[14;37HENTER"),
      std::string::npos);
  EXPECT_TRUE(machine.input.Done());
}

// N or n gives up without a fight and loses most of the money. Any other key fights. There a draw
// of 9 or 10 is drawn again, so 5 gives the reward and 3 the pain, matching outcomes 5 and 3 of
// the table.
INSTANTIATE_TEST_SUITE_P(Keys, MuggerTest,
                         ::testing::Values(MuggerCase{"N", 1000, {4}, 217, kMost},
                                           MuggerCase{"n", 46, {4}, 10, kMost},
                                           // 9 and 10 are drawn again when fighting back
                                           MuggerCase{"Y", 0, {4, 9, 5}, 500, kReward},
                                           MuggerCase{"X", 1000, {4, 10, 3}, 0, kPain}));

// No way out at the mugger's question keeps the money from him: a hang-up, however the line
// tells of it, and the watchdog's end of the visit settle the fight as any key but N would, and
// the visit's end goes on.
TEST_F(EventTestFixture, NoWayOutAtTheMuggersQuestionKeepsTheMoneyFromHim) {
  // Two ways of hanging up, told differently by the line, and one visit that goes idle until the
  // watchdog ends it.
  enum class Way { kHangUp, kModemHangUp, kIdle };
  struct Case {
    const char* name;
    Way way;
    std::int32_t cash;
    std::vector<int> rolls;  // the event roll, then the fight's rolls
    std::int32_t left;
  };
  const Case cases[] = {
      {"hang-up, pain", Way::kHangUp, 1000, {4, 10, 3}, 0},
      {"hang-up, reward", Way::kHangUp, 0, {4, 9, 5}, 500},
      {"modem's carrier lost, pain", Way::kModemHangUp, 1000, {4, 10, 3}, 0},
      {"idle time-out, pain", Way::kIdle, 1000, {4, 10, 3}, 0},
      {"idle time-out, reward", Way::kIdle, 0, {4, 9, 5}, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.Cash = c.cash;
    Rolls(1, c.rolls);
    machine.link.carrier = true;
    machine.link.hung_up = false;
    // Each hang-up case has the link hang up at the first chance; the idle case is given -1 and is
    // expected to end by time-out instead.
    machine.link.hang_up_after = c.way == Way::kIdle ? -1 : 0;
    machine.link.hangs_up_as = c.way == Way::kModemHangUp ? fake::FakeLink::HangUp::kCarrierDrops
                                                          : fake::FakeLink::HangUp::kGone;
    bool ended = false;
    try {
      EventTest(door);
    } catch (const Failure& failure) {
      // A hang-up must reach the caller as a Failure marked caller_gone; the same failure in the
      // idle case fails the test.
      ended = failure.caller_gone && c.way != Way::kIdle;
    } catch (const VisitTimedOut&) {
      // The idle case must end as VisitTimedOut with ExitReason "K" set.
      ended = c.way == Way::kIdle && state.ExitReason == "K";
    }
    EXPECT_TRUE(ended);
    // Cash is settled as if the caller had fought: 0 after pain, 500 after the reward.
    EXPECT_EQ(state.Cash, c.left);
  }
}

TEST_F(EventTestFixture, MuggerPlaysItsTuneFourTimesAndFlashesTheScreens) {
  state.SoundMode = "Y";
  Rolls(1, {4});
  machine.input.RemoteKeys("N\r");
  EventTest(door);
  const std::string out = Caller();
  // The tune is placed on row 24 and is sent to the caller only; the last check finds none of it
  // on the local console.
  const std::string tune = "\x1b[24;1H\x1b[MBO3L32EP64GP64A\x0e\r";
  std::string flash;
  for (int round = 0; round < 2; ++round) {
    // One flash round sets each background from 47 down to 40 and clears the screen after each;
    // two rounds make 16 clears.
    for (char c = '7'; c >= '0'; --c) flash += std::string("\x1b[4") + c + "m\x1b[2J";
  }
  // The tune plays twice before the mugger's box and twice more before the flashes, four times in
  // all, ahead of the machine screen.
  EXPECT_TRUE(out.starts_with(tune + tune + state.MuggerScreen));
  EXPECT_NE(out.find(tune + tune + flash + "\x1b[1;37;44mMACHINE"), std::string::npos);
  EXPECT_EQ(Console().find(tune), std::string::npos);
}

}  // namespace
}  // namespace corvreel
