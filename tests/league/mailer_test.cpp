// Two boards of one league on this machine's loopback, each with its own binkd: visits played
// on both, the standings carried by the mailers, and each board's league board showing the
// players of both. Every wait is bounded, and the test stops the daemons it started.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "core/visit_fixture.h"
#include "league_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
namespace prompt = testing::prompt;

constexpr const char* kBinkd = "/usr/sbin/binkd";
constexpr auto kCarryLimit = std::chrono::seconds(30);
constexpr auto kPollPause = std::chrono::milliseconds(100);

// Today as "MM-DD-YYYY" on this machine's clock, which --league-sync reads too.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// A loopback port nobody listens on now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// One board: its game directory, the mailer's folders, and its binkd while it runs.
struct Board {
  std::string address, other_address;
  fs::path root;
  int port = 0;
  pid_t binkd = -1;

  fs::path Game() const { return root / "game"; }
  fs::path Outbound() const { return root / "outb"; }
  fs::path Inbound() const { return root / "inb"; }

  void LayOut() {
    for (const fs::path& dir : {Game(), Outbound(), Inbound(), root / "tmp"}) {
      fs::create_directories(dir);
    }
    for (const char* screen : {"FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG", "CORVREEL.INS"}) {
      fs::copy_file(fs::path(CORVREEL_SOURCE_DIR) / "assets" / screen, Game() / screen);
    }
    testing::InstallLeague(Game(), address, Outbound(), Inbound());
  }

  void StartMailer(int other_port) {
    const fs::path config = root / "binkd.cfg";
    testing::WriteFile(config, "domain fidonet " + Outbound().string() +
                                   " 21\n"
                                   "address " +
                                   address +
                                   "@fidonet\n"
                                   "sysname \"Board " +
                                   address +
                                   "\"\nlocation \"Loopback\"\n"
                                   "sysop \"Sysop\"\nnodeinfo 115200,TCP,BINKP\n"
                                   "bindaddr 127.0.0.1\niport " +
                                   std::to_string(port) +
                                   "\n"
                                   "inbound " +
                                   Inbound().string() +
                                   "\n"
                                   "inbound-nonsecure " +
                                   Inbound().string() +
                                   "\n"
                                   "temp-inbound " +
                                   (root / "tmp").string() +
                                   "\n"
                                   "log " +
                                   (root / "binkd.log").string() +
                                   "\nloglevel 4\nconlog 0\n"
                                   "pid-file " +
                                   (root / "binkd.pid").string() +
                                   "\n"
                                   "rescan-delay 1\ncall-delay 1\ntry 1000\n"
                                   "node " +
                                   other_address +
                                   "@fidonet 127.0.0.1:" + std::to_string(other_port) + " -\n");
    binkd = ::fork();
    if (binkd == 0) {
      ::setpgid(0, 0);  // its own group: stopping it stops the children it forks too
      const std::string out = (root / "binkd.out").string();
      FILE* sink = std::freopen(out.c_str(), "w", stdout);
      (void)sink;
      ::dup2(STDOUT_FILENO, STDERR_FILENO);
      ::execl(kBinkd, "binkd", config.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(binkd, binkd);
  }

  // Stops the binkd this test started: its process group, politely, then surely.
  void StopMailer() {
    if (binkd <= 0) return;
    ::kill(-binkd, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(binkd, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(-binkd, SIGKILL);
        ::waitpid(binkd, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(kPollPause);
    }
    ::kill(-binkd, SIGKILL);  // children left behind by the group's leader
    binkd = -1;
  }

  ~Board() { StopMailer(); }
};

// Whether a league packet has come into `inbound`, waiting at most kCarryLimit.
bool PacketArrives(const fs::path& inbound) {
  const auto until = std::chrono::steady_clock::now() + kCarryLimit;
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& entry : fs::directory_iterator(inbound)) {
      if (entry.path().extension() == ".crl") return true;
    }
    std::this_thread::sleep_for(kPollPause);
  }
  return false;
}

// A visit on the board, in its own game directory: the caller comes, withdraws 250 from the
// bank, does `at_machine`, and quits. Returns what the caller's screen got.
std::string Visit(const Board& board, const std::string& players, const std::string& caller,
                  const std::vector<testing::Answer>& at_machine) {
  fake::FakeMachine machine;
  machine.clock.SetDate(Today());
  testing::ScriptedPerson person(machine);
  SessionState state;
  Door door(
      state,
      Platform{machine.clock, person, machine.keyboard, machine.console, machine.speaker, nullptr},
      board.Game());
  fake::FakeLinkOpener links(machine.link);
  testing::WriteFile(board.Game() / "CORVREEL.CFG", testing::Config().Text());
  testing::WriteFile(board.Game() / "DOOR.SYS",
                     testing::DoorSys("COM2:", "19200", caller, "45", "GR"));
  if (!players.empty()) testing::WriteFile(board.Game() / "Player.$$$", players);
  person.Answers({{prompt::kSound, "\r"}, {prompt::kNews, "\r"}, {prompt::kBank, "250\r"}});
  person.Answers(at_machine);
  person.Answers({{prompt::kMenu, "Q"}, {prompt::kLastMonth, "N"}});
  EXPECT_EQ(RunDoor(door, links, CommandLine{}), 0);
  EXPECT_EQ(person.Unanswered(), "");
  return machine.link.sent;
}

// The standings of both boards as every view of either board must show them.
void ShowsBothBoards(const std::string& text, const std::string& board) {
  for (const char* piece : {"BELLE", "90,000", "Harbour", "LUCKY JANE", "25,300", "Lighthouse",
                            "BOBBY", "5,000", "SMITTY", "400"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << board << " lacks " << piece;
  }
  EXPECT_LT(text.find("BELLE"), text.find("LUCKY JANE")) << board;
  EXPECT_LT(text.find("LUCKY JANE"), text.find("BOBBY")) << board;
  EXPECT_LT(text.find("BOBBY"), text.find("SMITTY")) << board;
}

TEST(LeagueOverTheMailer, EachBoardShowsThePlayersOfBoth) {
  ASSERT_TRUE(fs::exists(kBinkd)) << "binkd is missing: scripts/deps installs it";
  const fs::path root = testing::FreshDir("mailer");
  Board lighthouse{"21:1/100", "21:1/200", root / "lighthouse"};
  Board harbour{"21:1/200", "21:1/100", root / "harbour"};
  lighthouse.LayOut();
  harbour.LayOut();

  // The month's player files as each board has them; the visits save them, and the saves send.
  const std::string today = Today();
  const std::string month_start = today.substr(0, 3) + "01" + today.substr(5);
  Visit(lighthouse,
        month_start + "\r\nJANE ROE,LUCKY JANE, 25300, 212, 0," + today + ",Y\r\n" +
            "JOHN SMITH,SMITTY, 400, 35, 0," + today + ",N\r\n",
        "John Smith", {});
  Visit(harbour,
        month_start + "\r\nANNA BELL,BELLE, 90000, 10, 0," + today + ",Y\r\n" +
            "BOB STONE,BOBBY, 5000, 3, 0," + today + ",N\r\n",
        "Bob Stone", {});
  ASSERT_TRUE(fs::exists(lighthouse.Outbound() / "000100c8.flo"));
  ASSERT_TRUE(fs::exists(harbour.Outbound() / "00010064.flo"));

  lighthouse.port = FreePort();
  harbour.port = FreePort();
  lighthouse.StartMailer(harbour.port);
  harbour.StartMailer(lighthouse.port);
  ASSERT_TRUE(PacketArrives(harbour.Inbound())) << ReadFile(lighthouse.root / "binkd.log");
  ASSERT_TRUE(PacketArrives(lighthouse.Inbound())) << ReadFile(harbour.root / "binkd.log");
  lighthouse.StopMailer();
  harbour.StopMailer();

  for (const Board* board : {&lighthouse, &harbour}) {
    const std::string sync =
        "cd '" + board->Game().string() + "' && '" CORVREEL_BINARY "' --league-sync >sync.out 2>&1";
    ASSERT_EQ(std::system(sync.c_str()), 0) << ReadFile(board->Game() / "sync.out");
    EXPECT_EQ(ReadFile(board->Game() / "sync.out"), "packets taken: 1, ignored: 0, bad: 0\n");
    ShowsBothBoards(ReadFile(board->Game() / "BLTL."), board->address + " BLTL.");
    ShowsBothBoards(ReadFile(board->Game() / "league.html"), board->address + " league.html");
  }

  const std::string screen = Visit(
      harbour, "", "Bob Stone", {{prompt::kMenu, "L"}, {"\x1b[24;68H\x1b[1;33;40m<Enter>", "\r"}});
  const std::size_t board = screen.find("LEAGUE STANDINGS: Corvanta Cup");
  ASSERT_NE(board, std::string::npos) << "key L showed no league board";
  ShowsBothBoards(screen.substr(board), "the L screen");
}

}  // namespace
}  // namespace corvreel
