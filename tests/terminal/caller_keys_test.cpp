// The caller's keys at the door's prompts as today's clients send them: a whole entry in one
// read, Enter as CR LF split across reads, cursor keys, DEL, and telnet.
#include <gtest/gtest.h>

#include "door_fixture.h"

namespace corvreel {
namespace {

using testing::DoorTest;

// The alias field as the caller sees it when "LUCKY ALICE" and Enter arrive, however split.
TEST_F(DoorTest, AnEntryComesOutTheSameHoweverTheLineSplitsIt) {
  const std::string typed = "lucky alice\r\n";
  std::string shown_in_one_read;
  for (std::size_t at = 0; at <= typed.size(); ++at) {
    SCOPED_TRACE("split at " + std::to_string(at));
    Forget();
    machine.input.Remote(typed.substr(0, at));
    machine.input.Remote(typed.substr(at), 0.01);
    EXPECT_EQ(door.InputField(20, 47, 12), "LUCKY ALICE");
    const std::string shown = Caller();
    if (at == 0) shown_in_one_read = shown;
    EXPECT_EQ(shown, shown_in_one_read);
    // The LF of the Enter answers nothing: the next prompt waits for a key of its own.
    machine.input.Remote("q", 5.0);
    door.GetKey("N");
    EXPECT_EQ(state.ExitReason, "Q");
  }
  EXPECT_EQ(shown_in_one_read,
            "\x1b[12;47HL\x1b[12;47H                    \x1b[12;47HLUCKY ALICE\r");
}

TEST_F(DoorTest, TheEntryByteByByteIsTheSameEntry) {
  machine.input.RemoteKeys("lucky alice\r");
  EXPECT_EQ(door.InputField(20, 47, 12), "LUCKY ALICE");
}

TEST_F(DoorTest, KeysSentBeforeAPromptStillDoNotAnswerIt) {
  machine.link.waiting = "500\r";  // typed while the bank's question was still being drawn
  machine.input.Remote("7\r", 1.0);
  EXPECT_EQ(door.InputField(10, 48, 11), "7");
}

TEST_F(DoorTest, CrLfSplitAcrossReadsIsOneEnter) {
  for (const std::string& second : {std::string("\n"), std::string("\0", 1)}) {
    machine.input.Remote("\r");
    machine.input.Remote(second, 0.2);
    machine.input.Remote("y", 3.0);
    door.GetKey("N");
    EXPECT_EQ(state.ExitReason, "\r");
    door.GetKey("N");
    EXPECT_EQ(state.ExitReason, "Y");
  }
}

// 105 typed with an arrow key pressed between the 1 and the 0: the arrow shows nothing, takes
// nothing back, and the field holds what was typed.
TEST_F(DoorTest, ACursorKeyInAFieldIsRefusedWithoutATrace) {
  machine.input.Remote("1\x1b[A05\r");
  EXPECT_EQ(door.InputField(10, 48, 11), "105");
  EXPECT_EQ(Caller(), "\x1b[11;48H1\x1b[11;48H          \x1b[11;48H105\r");
}

TEST_F(DoorTest, ACursorKeyFirstInAFieldBlanksItAndShowsNothing) {
  machine.input.Remote("\x1bOB");
  machine.input.Remote("9\r", 0.5);
  EXPECT_EQ(door.InputField(6, 15, 12), "9");
  // The field, once clear, is not cleared again: the 9's echo already stands at its start.
  EXPECT_EQ(Caller(), "\x1b[12;15H\x1b[12;15H      \x1b[12;15H9\r");
}

TEST_F(DoorTest, DelIsBackspaceAndErasesTheEntry) {
  machine.input.Remote(
      "12\x7f"
      "3\r");
  EXPECT_EQ(door.InputField(6, 15, 12), "3");
}

TEST_F(DoorTest, EscAloneIsAKeyOnceNothingFollowsAndIsNeverEchoed) {
  machine.input.Remote("\x1b", 1.0);
  door.GetKey("Y");
  EXPECT_EQ(state.ExitReason, "\x1b");
  EXPECT_NEAR(machine.clock.Monotonic(), 1.0 + kLoneEscapeSeconds, 1e-9);
  EXPECT_EQ(Caller().find('\x1b' + std::string("\x1b")), std::string::npos);
  EXPECT_EQ(Caller(), "");
}

TEST_F(DoorTest, ACursorKeyAtAPromptIsOneUnknownKey) {
  machine.input.Remote("\x1b[D");
  door.GetKey("N");
  EXPECT_EQ(state.ExitReason, "\x1b[D");
}

struct TelnetDoorTest : DoorTest {
  TelnetDoorTest() {
    machine.link.telnet = true;
    door.AttachLink(&machine.link);
  }
};

TEST_F(TelnetDoorTest, TheDoorOffersCharacterModeWithItsFirstBytes) {
  door.SendText("A");
  // WILL ECHO, WILL SGA, DO NAWS, then the text.
  EXPECT_EQ(Caller(),
            "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f"
            "A");
}

// Whether the caller's terminal wraps lines after `sent`: the last of the door's switches.
bool WrapsAfter(const std::string& sent, bool before) {
  const std::size_t off = sent.rfind("\x1b[?7l");
  const std::size_t on = sent.rfind("\x1b[?7h");
  if (off == std::string::npos && on == std::string::npos) return before;
  return off == std::string::npos || (on != std::string::npos && on > off);
}

// The telnet option that tells a window's size (NAWS), as a client sends it.
std::string Naws(int columns, int rows) {
  const char naws[] = {'\xff',
                       '\xfa',
                       31,
                       static_cast<char>(columns >> 8),
                       static_cast<char>(columns & 0xFF),
                       static_cast<char>(rows >> 8),
                       static_cast<char>(rows & 0xFF),
                       '\xff',
                       '\xf0'};
  return std::string(naws, sizeof naws);
}

// The window sizes a caller's window has, one after another, as a telnet client tells them or
// as the pseudo-terminal the line is on knows them: a window smaller than 80x24 is said once a
// visit, in plain text (wrapped, every word shown); a narrower one cuts the rows at its edge
// instead of wrapping them, and the screen in view is drawn again so cut; a size of 80x24 or
// more told after the first (a window grown back, or the same size told again as the web page
// tells it when a phone turns) has lines wrap again and the screen in view drawn again whole.
TEST_F(DoorTest, AWindowTooSmallIsSaidOnceAndALargeOneToldAgainDrawsTheScreenAgain) {
  struct Step {
    int columns, rows;
    bool told, redrawn, wraps;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"80x24", {{80, 24, false, false, true}}},
      {"larger", {{132, 50, false, false, true}}},
      {"narrower", {{70, 24, true, true, false}}},
      {"shorter", {{80, 23, true, false, true}}},
      {"smaller, smaller still, back",
       {{70, 20, true, true, false}, {60, 20, false, false, false}, {80, 24, false, true, true}}},
      {"small twice: said once",
       {{70, 20, true, true, false}, {80, 25, false, true, true}, {40, 10, false, true, false}}},
      {"shorter, then narrower", {{80, 20, true, false, true}, {64, 20, false, true, false}}},
      {"no size told (0x0)", {{0, 0, false, false, true}}},
      {"80x25 told again (a phone turned)",
       {{80, 25, false, false, true}, {80, 25, false, true, true}}},
      {"larger, then 80x24", {{132, 50, false, false, true}, {80, 24, false, true, true}}},
  };
  for (const bool telnet : {true, false}) {
    machine.link.telnet = telnet;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (telnet ? " told by telnet" : " known to the line"));
      Door fresh{state, machine.Remote(), dir};
      fresh.SendText("\x1b[2J\x1b[1;37;40mTHE SCREEN");
      fresh.Flush();
      machine.link.sent.clear();
      bool wraps = true;
      for (const Step& step : c.steps) {
        if (telnet) {
          machine.link.waiting += Naws(step.columns, step.rows);
        } else {
          machine.link.window = WindowSize{step.columns, step.rows};
        }
        machine.input.Remote("k", 0.1);
        fresh.GetKey("N");
        fresh.Flush();
        const std::string& sent = machine.link.sent;
        EXPECT_EQ(sent.find(kSmallWindowNotice) != std::string::npos, step.told) << step.columns;
        // Drawn again after its rows were cut or wrapped as the window says.
        const std::size_t redrawn = sent.find("\x1b[0m\x1b[2J\x1b[2J\x1b[1;37;40mTHE SCREEN");
        EXPECT_EQ(redrawn != std::string::npos, step.redrawn) << sent;
        if (redrawn != std::string::npos)
          EXPECT_EQ(WrapsAfter(sent.substr(0, redrawn), wraps), step.wraps);
        wraps = WrapsAfter(sent, wraps);
        EXPECT_EQ(wraps, step.wraps) << sent;
        machine.link.sent.clear();
      }
      // The BBS gets its terminal back wrapping lines.
      EXPECT_THROW(fresh.EndProgram(), ProgramEnd);
      EXPECT_TRUE(WrapsAfter(machine.link.sent, wraps));
      machine.link.sent.clear();
    }
  }
}

// Telnet's size wins over the one the line's terminal knows (a telnet client behind a
// pseudo-terminal the BBS left unsized or sized wrongly), from the first it tells.
TEST_F(TelnetDoorTest, TheSizeTelnetTellsWinsOverTheLines) {
  Forget();
  machine.link.window = WindowSize{64, 25};
  machine.link.waiting = Naws(80, 25);
  machine.input.Remote("k", 0.1);
  door.GetKey("N");
  machine.link.window = WindowSize{40, 25};
  machine.input.Remote("k", 0.1);
  door.GetKey("N");
  EXPECT_EQ(Caller().find(kSmallWindowNotice), std::string::npos);
  EXPECT_EQ(Caller().find("\x1b[?7l"), std::string::npos);
}

TEST_F(TelnetDoorTest, NegotiationIsNoKeyAndIsAnswered) {
  Forget();
  // The client agrees, offers its terminal type, and types a b.
  machine.input.Remote(
      "\xff\xfd\x01\xff\xfd\x03\xff\xfb\x18"
      "b");
  door.GetKey("N");
  EXPECT_EQ(state.ExitReason, "B");
  door.Flush();
  EXPECT_EQ(machine.link.sent, "\xff\xfe\x18");  // DONT TTYPE
}

TEST_F(TelnetDoorTest, AnFFInTheArtGoesOutDoubledAndAnFFKeyComesInOnce) {
  Forget();
  door.SendText("\xdb\xff\xdb");
  EXPECT_EQ(Caller(), "\xdb\xff\xff\xdb");
  machine.input.Remote("\xff\xff");
  door.GetKey("N");
  EXPECT_EQ(state.ExitReason, "\xff");
}

TEST_F(TelnetDoorTest, ALineModeClientsLineIsOneEntry) {
  // Before the client has switched, it sends the line whole, with CR NUL or CR LF.
  machine.input.Remote(std::string("250\r\0", 5));
  EXPECT_EQ(door.InputField(10, 48, 11), "250");
}

}  // namespace
}  // namespace corvreel
