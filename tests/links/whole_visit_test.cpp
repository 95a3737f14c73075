// A whole visit of the built program on every kind of line a BBS hands it, as one table: the
// caller (or the sysop, in a local visit) at the far end plays John Smith taking $100 to the
// machines and quitting, and the visit must end with his record saved and no report, whatever
// the line. Each line adds what only it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

// A visit under way: the door, the line it was given and the far end's descriptor.
struct Call {
  std::unique_ptr<SocatLine> serial;
  std::unique_ptr<Loopback> socket;
  std::unique_ptr<DoorProcess> door;
  int far_end = -1;
  bool owns_far_end = true;  // a socket's end is the Loopback's to close

  ~Call() {
    if (owns_far_end && far_end >= 0) close(far_end);
  }
};

// The caller's terminal on the door's standard I/O, a pseudo-terminal.
void OnStandardIo(Call& call, const fs::path& dir, std::vector<std::string> settings) {
  call.door = std::make_unique<DoorProcess>(dir, std::move(settings));
  call.far_end = call.door->StartOnPseudoTerminal();
}

// The caller's telnet client on a TCP connection the BBS accepted and handed over as kHandle.
void OnSocket(Call& call, const fs::path& dir, const std::string& door32,
              std::vector<std::string> arguments) {
  WriteFile(dir / "door32.sys", door32);
  call.socket = std::make_unique<Loopback>();
  ASSERT_GE(call.socket->door, 0);
  // With the caller on the socket, the sysop's screen is where CORVREEL_CONSOLE says, never the
  // door's standard output.
  call.door = std::make_unique<DoorProcess>(
      dir, std::vector<std::string>{"CORVREEL_CONSOLE=" + (dir / "console.txt").string()},
      std::move(arguments));
  call.door->Inherit(call.socket->door, kHandle);
  call.door->StartDetached("stdout.txt");
  close(call.socket->door);  // the BBS's own copy: the door holds the connection now
  call.socket->door = -1;
  call.far_end = call.socket->client;
  call.owns_far_end = false;
}

// What the door asks a line before the visit, and the far end's answer.
struct Opening {
  std::string asked;
  std::string answer;
};
// A telnet client in line mode, asked to send a key at a time, agrees.
const Opening kTelnet{"\xff\xfb\x01\xff\xfb\x03", "\xff\xfd\x01\xff\xfd\x03"};
// The question that tells a UTF-8 terminal.
const std::string kTerminalQuestion = "\x1b[0c\x1b[6n\xef\xbb\xbf\x1b[6n";

// The answers as a line-mode client sends them: a line at a time, ended as clients end them.
// The LF of the line at the machine comes late, once the next question shows, as a network may
// deliver it: the rest of that Enter, never an Enter of its own (which would answer the
// question with its default, Y). An empty prompt: sent at once.
const std::vector<Answer> kWholeLines = {
    {prompt::kSound, "\r\n"},   {prompt::kNews, std::string("\r\0", 2)},
    {prompt::kBank, "100\r\n"}, {prompt::kMenu, "q\r"},
    {prompt::kLastMonth, "\n"}, {"", "N\r\n"},
};
const char* const kNoLastMonth = "No Last Month's ScoreBoard";

struct Line {
  const char* name;
  const char* port;  // DOOR.SYS line 1
  std::function<void(Call&, const fs::path& dir)> start;
  std::vector<Opening> openings;
  const std::vector<Answer>* answers;  // key by key; kWholeLines a line in one write
  std::vector<std::string> far_end_sees;
  std::vector<std::string> far_end_never_sees;
  const char* sysop_screen;  // the file the sysop's screen went to (none: the far end), and
  const char* sysop_sees;    // what it shows
};
void PrintTo(const Line& line, std::ostream* out) {
  *out << line.name;
}

const std::string kFirstLine = [] {
  const std::string first = ReadFile(fs::path(CORVREEL_SOURCE_DIR) / "assets/FIRST.IMG");
  return first.substr(0, first.find('\r'));
}();
const char* const kStatusLine = "[F2]END";
const char* const kName = "\x1b[2;34H\x1b[1;37;41mJOHN SMITH";
const char* const kBlock437 = "\xdc";               // ▄ of the first screen in code page 437
const char* const kBlockUtf8 = "\xe2\x96\x84";      // and in UTF-8
const char* const kTune = "\x1b[M";                 // any tune at all
const char* const kWhereATuneWas = "\x1b[24;1H\r";  // where one would have played

const Line kLines[] = {
    {"StandardIoOnAPseudoTerminal",
     "COM1",
     [](Call& call, const fs::path& dir) { OnStandardIo(call, dir, StdioSettings(dir)); },
     {},
     &kWholeVisit,
     // A line of a screen file ends in LF, CR and CR, with no CR put before the LF: the bytes
     // arrive as the game sent them.
     {"\x1b[1;37;44m" + kFirstLine + "\n\r\r", kName},
     {kStatusLine},
     "console.txt",
     kStatusLine},
    {"SerialLineOfASocatPair",
     "COM2",
     [](Call& call, const fs::path& dir) {
       call.serial = std::make_unique<SocatLine>(dir);
       ASSERT_TRUE(call.serial->up()) << "socat is needed (scripts/deps installs it)";
       call.far_end = OpenCallerEnd(call.serial->caller_end);
       ASSERT_GE(call.far_end, 0);
       call.door = std::make_unique<DoorProcess>(
           dir, std::vector<std::string>{"CORVREEL_COM2=" + call.serial->door_end.string()});
       call.door->StartDetached("console.txt");
     },
     {},
     &kWholeVisit,
     {kName},
     {kStatusLine},
     "console.txt",
     kStatusLine},
    {"TelnetClientSendingWholeLinesOnAHandedOverSocket",
     "COM1",
     [](Call& call, const fs::path& dir) {
       OnSocket(call, dir, Door32Sys(), {"--dropfile", "door32.sys"});
     },
     {kTelnet},
     &kWholeLines,
     // The withdrawal was echoed whole.
     {kName, "100\r"},
     {kStatusLine, kNoLastMonth},
     "console.txt",
     " SOCKET GR "},
    // The door kits' form (Mystic's -SOCKET %H) with DOOR32.SYS saying 0/-1: the handle takes
    // the place of lines 1 and 2.
    {"SocketHandleOnTheCommandLine",
     "COM1",
     [](Call& call, const fs::path& dir) {
       OnSocket(call, dir, "0\n-1\n38400\nMystic 1.12\n17\nJohn Smith\nJohnny\n100\n60\n1\n3\n",
                {"/D", "door32.sys", "-SOCKET", std::to_string(kHandle), "/n3"});
     },
     {kTelnet},
     &kWholeVisit,
     {kName},
     {kStatusLine},
     "console.txt",
     " SOCKET GR "},
    // DOOR.SYS says COM0 (a local logon) while a port is set to stdio: the visit is local, on
    // the terminal the BBS gave the door, status line and all.
    {"LocalLogonOnStandardIo",
     "COM0",
     [](Call& call, const fs::path& dir) {
       OnStandardIo(call, dir,
                    {"CORVREEL_COM1=stdio", "CORVREEL_CONSOLE=" + (dir / "log.txt").string(),
                     "CORVREEL_CONSOLE_CHARSET=cp437"});
     },
     {},
     &kWholeVisit,
     {kName},
     {},
     nullptr,
     " CONSL LOCAL GR "},
    // A terminal asked over standard I/O that answers as UTF-8 (its cursor stayed in column 1)
    // gets the whole visit in UTF-8 and no tune's letters.
    {"Utf8TerminalAskedOverStandardIo",
     "COM1",
     [](Call& call, const fs::path& dir) {
       OnStandardIo(call, dir,
                    {"CORVREEL_COM1=stdio", "CORVREEL_CONSOLE=" + (dir / "console.txt").string(),
                     "CORVREEL_CALLER_CHARSET=auto", "CORVREEL_MUSIC=auto"});
     },
     {{kTerminalQuestion, "\x1b[?62;22c\x1b[7;1R\x1b[7;1R"}},
     &kWholeVisit,
     {kName, kBlockUtf8, kWhereATuneWas},
     {kStatusLine, kBlock437, kTune},
     "console.txt",
     kStatusLine},
    // One that never answers gets code page 437 and no music, a second later.
    {"SilentTerminalAskedOverStandardIo",
     "COM1",
     [](Call& call, const fs::path& dir) {
       OnStandardIo(call, dir,
                    {"CORVREEL_COM1=stdio", "CORVREEL_CONSOLE=" + (dir / "console.txt").string(),
                     "CORVREEL_CALLER_CHARSET=auto", "CORVREEL_MUSIC=auto"});
     },
     {{kTerminalQuestion, ""}},
     &kWholeVisit,
     {kName, kBlock437, kWhereATuneWas},
     {kStatusLine, kBlockUtf8, kTune},
     "console.txt",
     kStatusLine},
};

class WholeVisit : public ::testing::TestWithParam<Line> {};

TEST_P(WholeVisit, EndsWithThePlayerSavedAndNoReport) {
  const Line& line = GetParam();
  const fs::path dir = GameDir("game", line.port);
  Call call;
  ASSERT_NO_FATAL_FAILURE(line.start(call, dir));
  Terminal far_end(call.far_end);
  for (const Opening& opening : line.openings) {
    ASSERT_TRUE(far_end.Await(opening.asked)) << far_end.Tail();
    if (!opening.answer.empty()) far_end.Send(opening.answer);
  }
  if (line.answers == &kWholeLines) {
    for (const Answer& answer : kWholeLines) {
      if (!answer.prompt.empty()) {
        ASSERT_TRUE(far_end.Await(answer.prompt)) << answer.prompt;
      }
      far_end.Send(answer.keys);
    }
  } else {
    EXPECT_TRUE(far_end.Play(*line.answers));
  }
  EXPECT_TRUE(far_end.Await("ng you to the BBS-"));
  EXPECT_EQ(call.door->WaitForExit(kStepBound), 0);

  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
  EXPECT_FALSE(fs::exists(dir / "Dorerror.dat"));
  for (const std::string& text : line.far_end_sees) {
    EXPECT_NE(far_end.received.find(text), std::string::npos) << text;
  }
  for (const std::string& text : line.far_end_never_sees) {
    EXPECT_EQ(far_end.received.find(text), std::string::npos) << text;
  }
  const std::string sysop_screen =
      line.sysop_screen ? ReadFile(dir / line.sysop_screen) : far_end.received;
  EXPECT_NE(sysop_screen.find(line.sysop_sees), std::string::npos) << line.sysop_sees;
  // A door on a socket keeps its standard output for nothing.
  if (call.socket) {
    EXPECT_EQ(ReadFile(dir / "stdout.txt"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLine, WholeVisit, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<Line>& line) {
                           return std::string(line.param.name);
                         });

}  // namespace
}  // namespace corvreel::testing::links
