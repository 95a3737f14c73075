// The league end to end on this machine's loopback, each board with its own binkd: three boards
// and a hub, each board linked to the hub alone, with a packet lost, one repeated and one late;
// a tree of hubs; and a board whose mailer runs as another user in the door's group.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "binkd_board.h"
#include "core/visit_fixture.h"
#include "league/standings.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::MailBoard;
using testing::ReadFile;
using testing::Today;
using testing::Within;
namespace prompt = testing::prompt;

// A visit on the board: the caller comes, withdraws 250 from the bank, does `at_machine`, and
// quits. Returns what the caller's screen got.
std::string Visit(const MailBoard& board, const std::string& players, const std::string& caller,
                  const std::vector<testing::Answer>& at_machine) {
  fake::FakeMachine machine;
  machine.clock.SetDate(Today());
  testing::ScriptedPerson person(machine);
  SessionState state;
  Door door(state,
            Platform{machine.clock, machine.random, person, machine.keyboard, machine.console,
                     machine.speaker, nullptr},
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

// The month's player file of a board with two players (name, alias, money, spins).
std::string Players(const std::string& first, const std::string& second) {
  const std::string today = Today();
  return today.substr(0, 3) + "01" + today.substr(5) + "\r\n" + first + ", 0," + today + ",Y\r\n" +
         second + ", 0," + today + ",N\r\n";
}

// Runs the door's league command in the board's game directory (`prefix` in front: another
// user); returns what it said.
std::string Command(const MailBoard& board, const std::string& action,
                    const std::string& prefix = "") {
  const fs::path said = board.root / "command.out";
  const std::string line = "cd '" + board.Game().string() + "' && " + prefix +
                           "'" CORVREEL_BINARY "' " + action + " >'" + said.string() + "' 2>&1";
  EXPECT_EQ(std::system(line.c_str()), 0) << line << "\n" << ReadFile(said);
  return ReadFile(said);
}

// The packets listed for sending in a board's outbound, and the files they name.
void Unlist(const MailBoard& board, const fs::path& keep_as = {}) {
  for (const auto& entry : fs::directory_iterator(board.Outbound())) {
    if (entry.path().extension() != ".flo") continue;
    const std::string lines = ReadFile(entry.path());
    const fs::path packet = lines.substr(1, lines.find('\n') - 1);
    if (!keep_as.empty()) fs::copy_file(packet, keep_as);
    fs::remove(packet);
    fs::remove(entry.path());
  }
}

// Every view of a board lists these players with their money and board, richest first.
void ShowsAll(const std::string& text, const std::string& view,
              const std::vector<std::vector<const char*>>& rows) {
  std::size_t last = 0;
  for (const auto& row : rows) {
    const std::size_t at = text.find(row[0]);
    ASSERT_NE(at, std::string::npos) << view << " lacks " << row[0];
    EXPECT_GT(at, last) << view << ": " << row[0] << " out of order";
    last = at;
    for (const char* piece : row) {
      EXPECT_NE(text.find(piece, at), std::string::npos) << view << " lacks " << piece;
    }
  }
}

TEST(LeagueOverTheMailer, ThreeBoardsLinkedOnlyToTheHubShowEveryPlayer) {
  ASSERT_TRUE(fs::exists(testing::kBinkd)) << "binkd is missing: scripts/deps installs it";
  const fs::path root = testing::FreshDir("mailer");
  MailBoard hub{"21:1/1", 51, "League Hub", root / "hub"};
  MailBoard lighthouse{"21:1/100", 1, "The Lighthouse", root / "lighthouse"};
  MailBoard harbour{"21:1/200", 101, "Harbour Lights", root / "harbour"};
  MailBoard quay{"21:1/300", 151, "Quay", root / "quay"};
  const std::vector<const MailBoard*> members = {&hub, &lighthouse, &harbour, &quay};
  for (MailBoard* board : {&hub, &lighthouse, &harbour, &quay}) {
    board->LayOut(members, "hub 21:1/1\n");
  }

  // The visits save the month's player files, and each save sends to the hub alone. Harbour's
  // first packet is lost on the way; its next visit sends again. Quay's first is held back, to
  // come late; its scheduled send follows it.
  Visit(lighthouse, Players("JANE ROE,LUCKY JANE, 25300, 212", "JOHN SMITH,SMITTY, 400, 35"),
        "John Smith", {});
  Visit(harbour, Players("ANNA BELL,BELLE, 80000, 9", "BOB STONE,BOBBY, 5000, 3"), "Bob Stone", {});
  Visit(quay, Players("SAL TEE,SALTY, 12000, 40", "PIP ER,PIPER, 750, 6"), "Pip Er", {});
  for (const MailBoard* board : {&lighthouse, &harbour, &quay}) {
    ASSERT_TRUE(fs::exists(board->Outbound() / "00010001.flo")) << board->name;
    ASSERT_FALSE(fs::exists(board->Outbound() / "000100c8.flo")) << "no link but the hub";
  }
  Unlist(harbour);
  Visit(harbour, Players("ANNA BELL,BELLE, 90000, 10", "BOB STONE,BOBBY, 5000, 3"), "Bob Stone",
        {});
  const fs::path late = root / "late.crl";
  Unlist(quay, late);
  Command(quay, "--league-send");

  // The hub takes in what arrives as binkd's exec hook runs the sync, and relays it at once.
  hub.StartMailer({&lighthouse, &harbour, &quay}, "exec \"/bin/sh -c 'cd " + hub.Game().string() +
                                                      " && " CORVREEL_BINARY
                                                      " --league-sync'\" *.crl *.CRL\n");
  for (MailBoard* board : {&lighthouse, &harbour, &quay}) board->StartMailer({&hub});
  const auto everyone_has_everyone = [&] {
    return lighthouse.PacketsOf(harbour) && lighthouse.PacketsOf(quay) &&
           harbour.PacketsOf(lighthouse) && harbour.PacketsOf(quay) && quay.PacketsOf(lighthouse) &&
           quay.PacketsOf(harbour);
  };
  ASSERT_TRUE(Within(everyone_has_everyone)) << hub.Log() << lighthouse.Log();
  for (MailBoard* board : {&hub, &lighthouse, &harbour, &quay}) board->StopMailer();

  // A repeat of Lighthouse's packet and Quay's late one reach the hub: neither goes further.
  const auto listed = [&] {
    std::string lines;
    for (const auto& entry : fs::directory_iterator(hub.Outbound())) {
      if (entry.path().extension() == ".flo") lines += ReadFile(entry.path());
    }
    return lines;
  };
  const std::string listed_before = listed();
  const std::string tag = league::LeagueTag("Corvanta Cup");
  fs::copy_file(hub.Game() / "league/boards/0015000100640000.crl",
                hub.Inbound() / (tag + "-0015000100640000-1.crl"));
  fs::copy_file(late, hub.Inbound() / (tag + "-00150001012c0000-1.crl"));
  EXPECT_EQ(Command(hub, "--league-sync"), "packets taken: 0, ignored: 2, bad: 0\n");
  EXPECT_EQ(listed(), listed_before);

  const std::vector<std::vector<const char*>> all = {{"BELLE", "90,000", "Harbour Lights"},
                                                     {"LUCKY JANE", "25,300", "The Lighthouse"},
                                                     {"SALTY", "12,000", "Quay"},
                                                     {"BOBBY", "5,000", "Harbour Lights"},
                                                     {"PIPER", "750", "Quay"},
                                                     {"SMITTY", "400", "The Lighthouse"}};
  const std::pair<MailBoard*, const char*> callers[] = {
      {&lighthouse, "John Smith"}, {&harbour, "Bob Stone"}, {&quay, "Pip Er"}};
  for (const auto& [board, caller] : callers) {
    SCOPED_TRACE(board->name);
    Command(*board, "--league-sync");
    ShowsAll(ReadFile(board->Game() / "BLTL."), "BLTL.", all);
    ShowsAll(ReadFile(board->Game() / "league.html"), "league.html", all);
    const std::string screen = Visit(
        *board, "", caller, {{prompt::kMenu, "L"}, {"\x1b[24;68H\x1b[1;33;40m<Enter>", "\r"}});
    const std::size_t shown = screen.find("LEAGUE STANDINGS: Corvanta Cup");
    ASSERT_NE(shown, std::string::npos) << "key L showed no league board";
    ShowsAll(screen.substr(shown), "the L screen", all);
  }
}

// A tree of hubs as docs/league.md sets one up: a top hub, two regional hubs under it and two
// boards under each, every hub syncing from binkd's exec line. Each board's standings reach every
// other board once, and nothing is left listed for a board that is no neighbour.
TEST(LeagueOverTheMailer, ATreeOfHubsCarriesEveryBoardsStandingsToEveryBoardOnce) {
  ASSERT_TRUE(fs::exists(testing::kBinkd)) << "binkd is missing: scripts/deps installs it";
  const fs::path root = testing::FreshDir("mailer-tree");
  MailBoard top{"21:1/1", 51, "Top Hub", root / "top"};
  MailBoard north{"21:2/1", 61, "North Hub", root / "north"};
  MailBoard south{"21:3/1", 71, "South Hub", root / "south"};
  MailBoard n1{"21:2/100", 1, "North One", root / "n1"};
  MailBoard n2{"21:2/200", 101, "North Two", root / "n2"};
  MailBoard s1{"21:3/100", 151, "South One", root / "s1"};
  MailBoard s2{"21:3/200", 201, "South Two", root / "s2"};
  const std::vector<const MailBoard*> members = {&top, &north, &south, &n1, &n2, &s1, &s2};
  top.LayOut(members, "hub 21:1/1\nroute 21:2/1 21:2/*\nroute 21:3/1 21:3/*\n");
  north.LayOut(members, "hub 21:2/1\nroute 21:1/1 21:1/* 21:3/*\n");
  south.LayOut(members, "hub 21:3/1\nroute 21:1/1 21:1/* 21:2/*\n");
  for (MailBoard* board : {&n1, &n2}) board->LayOut(members, "hub 21:2/1\n");
  for (MailBoard* board : {&s1, &s2}) board->LayOut(members, "hub 21:3/1\n");
  for (const MailBoard* board : members) Command(*board, "--league-send");

  const auto exec = [](const MailBoard& hub) {
    return "exec \"/bin/sh -c 'cd " + hub.Game().string() +
           " && " CORVREEL_BINARY " --league-sync'\" *.crl *.CRL\n";
  };
  top.StartMailer({&north, &south}, exec(top));
  north.StartMailer({&top, &n1, &n2}, exec(north));
  south.StartMailer({&top, &s1, &s2}, exec(south));
  for (MailBoard* board : {&n1, &n2}) board->StartMailer({&north});
  for (MailBoard* board : {&s1, &s2}) board->StartMailer({&south});
  const std::vector<const MailBoard*> leaves = {&n1, &n2, &s1, &s2};
  const auto everyone_has_everyone = [&] {
    for (const MailBoard* leaf : leaves) {
      for (const MailBoard* other : members) {
        if (other != leaf && leaf->PacketsOf(*other) == 0) return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(Within(everyone_has_everyone)) << top.Log() << north.Log() << n1.Log();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // anything more would come meanwhile
  for (MailBoard* board : {&top, &north, &south, &n1, &n2, &s1, &s2}) board->StopMailer();
  for (const MailBoard* leaf : leaves) {
    for (const MailBoard* other : members) {
      if (other != leaf) {
        EXPECT_EQ(leaf->PacketsOf(*other), 1) << leaf->name << " " << other->name;
      }
    }
  }
  for (const MailBoard* board : members) {
    for (const auto& entry : fs::directory_iterator(board->Outbound())) {
      EXPECT_NE(entry.path().extension(), ".flo")
          << board->name << " still lists " << ReadFile(entry.path());
    }
  }
  for (const MailBoard* hub : {&top, &north, &south}) {
    Command(*hub, "--league-sync");
    EXPECT_EQ(league::KeptPackets(hub->Game(), *league::ReadLeagueConfig(hub->Game())->config,
                                  Today().substr(6) + "-" + Today().substr(0, 2))
                  .size(),
              members.size())
        << hub->name;
  }
}

// A group and two users in it for the life of a test: the BBS's user, under which the door runs,
// and the mailer's, as Debian runs binkd. Named after this process, so suites that run at once
// never share them; removed at the end.
struct SharedGroup {
  std::string group = "crlleague" + std::to_string(::getpid());
  std::string door = "crlbbs" + std::to_string(::getpid());
  std::string mailer = "crlftn" + std::to_string(::getpid());
  bool made = false;

  SharedGroup() {
    made = std::system(("groupadd " + group + " && useradd -M -N -g " + group +
                        " -s /usr/sbin/nologin " + door + " && useradd -M -N -g " + group +
                        " -s /usr/sbin/nologin " + mailer + " >/dev/null 2>&1")
                           .c_str()) == 0;
  }
  ~SharedGroup() {
    const int ignored = std::system(("userdel " + door + " 2>/dev/null; userdel " + mailer +
                                     " 2>/dev/null; groupdel " + group + " 2>/dev/null")
                                        .c_str());
    (void)ignored;
  }
  // Gives `dir` to `user` and the group, setgid and writable by the group.
  void Give(const fs::path& dir, const std::string& user) const {
    const passwd* owner = ::getpwnam(user.c_str());
    const struct group* shared = ::getgrnam(group.c_str());
    ASSERT_TRUE(owner && shared);
    ASSERT_EQ(::chown(dir.c_str(), owner->pw_uid, shared->gr_gid), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 02775), 0);
  }
  // Becomes the mailer's user with umask 002, in a child about to start binkd.
  void BecomeMailer() const {
    const passwd* owner = ::getpwnam(mailer.c_str());
    const gid_t gid = owner->pw_gid;
    if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(owner->pw_uid) != 0) {
      ::_exit(126);
    }
    ::umask(002);
  }
  // What runs a door command as the BBS's user under umask 002.
  std::string AsDoor() const {
    return "runuser -u " + door + " -- sh -c 'umask 002 && exec \"$0\" \"$@\"' ";
  }
};

TEST(LeagueOverTheMailer, TheMailerAsAnotherUserOfTheDoorsGroupSendsWhatTheDoorMade) {
  ASSERT_TRUE(fs::exists(testing::kBinkd)) << "binkd is missing: scripts/deps installs it";
  if (::geteuid() != 0) GTEST_SKIP() << "making users takes root";
  const SharedGroup users;
  ASSERT_TRUE(users.made) << "groupadd and useradd could not make the test's users";
  const fs::path root = testing::FreshDir("shared");
  MailBoard lighthouse{"21:1/100", 1, "The Lighthouse", root / "lighthouse"};
  MailBoard harbour{"21:1/200", 101, "Harbour Lights", root / "harbour"};
  for (MailBoard* board : {&lighthouse, &harbour}) {
    board->LayOut({&lighthouse, &harbour}, "");
    for (const fs::path& dir : {board->Game()}) users.Give(dir, users.door);
    for (const auto& file : fs::directory_iterator(board->Game())) {
      ASSERT_EQ(::chown(file.path().c_str(), ::getpwnam(users.door.c_str())->pw_uid, -1), 0);
    }
    for (const fs::path& dir : {board->root, board->Outbound(), board->Inbound(), board->Stranger(),
                                board->root / "tmp"}) {
      users.Give(dir, users.mailer);
    }
  }
  testing::WriteFile(lighthouse.Game() / "Player.$$$",
                     Players("JANE ROE,LUCKY JANE, 25300, 212", "JOHN SMITH,SMITTY, 400, 35"));
  testing::WriteFile(harbour.Game() / "Player.$$$",
                     Players("ANNA BELL,BELLE, 90000, 10", "BOB STONE,BOBBY, 5000, 3"));
  for (MailBoard* board : {&lighthouse, &harbour}) {
    Command(*board, "--league-send", users.AsDoor());
  }

  lighthouse.StartMailer({&harbour}, "", [&] { users.BecomeMailer(); });
  harbour.StartMailer({&lighthouse}, "", [&] { users.BecomeMailer(); });
  const auto picked_up = [](const MailBoard& board) {
    return fs::is_empty(board.Game() / "league/out/" /
                        (board.address == "21:1/100" ? "0015000100c80000" : "0015000100640000"));
  };
  ASSERT_TRUE(Within([&] {
    return lighthouse.PacketsOf(harbour) && harbour.PacketsOf(lighthouse) &&
           picked_up(lighthouse) && picked_up(harbour);
  })) << lighthouse.Log()
      << harbour.Log();
  lighthouse.StopMailer();
  harbour.StopMailer();

  for (MailBoard* board : {&lighthouse, &harbour}) {
    SCOPED_TRACE(board->name);
    EXPECT_EQ(board->Log().find("Permission denied"), std::string::npos) << board->Log();
    EXPECT_EQ(Command(*board, "--league-sync", users.AsDoor()),
              "packets taken: 1, ignored: 0, bad: 0\n");
    ShowsAll(ReadFile(board->Game() / "BLTL."), "BLTL.",
             {{"BELLE", "90,000", "Harbour Lights"}, {"LUCKY JANE", "25,300", "The Lighthouse"}});
  }
}

}  // namespace
}  // namespace corvreel
