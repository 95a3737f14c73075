// Each BBS guide's door script, run as its BBS runs it: the arguments and environment the BBS
// gives, the drop file as the BBS writes it, the caller on a pseudo-terminal or a handed-over
// socket. Only the paths are changed, as a sysop whose paths differ changes them. The caller must
// reach the first question, and the door must end when the caller hangs up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "links/real_line_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::links::Loopback;
using testing::links::Terminal;

const fs::path kScripts = fs::path(CORVREEL_SOURCE_DIR) / "docs" / "bbs" / "door-scripts";
constexpr int kHandle = 5;  // the socket's descriptor, as DOOR32.SYS line 2 names it

// DOOR32.SYS's eleven lines with `end` after each.
std::string Door32(const std::string& type, const std::string& handle, const std::string& bbs,
                   const std::string& minutes, const std::string& end) {
  std::string text;
  for (const std::string& line :
       {type, handle, std::string("38400"), bbs, std::string("1"), std::string("Jane Doe"),
        std::string("Jane"), std::string("10"), minutes, std::string("1"), std::string("1")}) {
    text += line + end;
  }
  return text;
}

struct ScriptCase {
  const char* script;
  std::vector<std::string> arguments;    // "{drop}" and "{node dir}" stand for the paths made
  std::vector<std::string> environment;  // likewise
  const char* drop_file;                 // where the BBS writes it, below the BBS's folder
  std::string drop_text;
  bool socket;  // the caller on a handed-over socket, not on the pseudo-terminal
};

std::string Filled(std::string text, const fs::path& bbs) {
  return testing::Replaced(std::move(text), "{bbs}", bbs.string());
}

void PrintTo(const ScriptCase& c, std::ostream* out) {
  *out << c.script;
}

class DoorScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(DoorScriptTest, TheCallerReachesTheFirstQuestionAndAHangUpEndsTheDoor) {
  const ScriptCase& c = GetParam();
  const fs::path place = testing::FreshDir("bbs");
  const fs::path game = place / "reels";
  const fs::path bbs = place / "bbs";
  ASSERT_EQ(std::system((std::string(CORVREEL_SOURCE_DIR) + "/scripts/corvreel-setup '" +
                         game.string() + "' >/dev/null")
                            .c_str()),
            0);
  const fs::path drop = bbs / c.drop_file;
  fs::create_directories(drop.parent_path());
  testing::WriteFile(drop, c.drop_text);

  std::string script = testing::ReadFile(kScripts / c.script);
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"/srv/bbs/doors/reels", game.string()},
        {"/usr/games/corvreel", CORVREEL_BINARY},
        {"/srv/magicka", bbs.string()},
        {"/srv/talisman/temp", bbs.string()}}) {
    script = testing::Replaced(std::move(script), from, to);
  }
  const fs::path edited = place / c.script;
  testing::WriteFile(edited, script);

  std::vector<std::string> argv = {"sh", edited.string()};
  for (const std::string& argument : c.arguments) argv.push_back(Filled(argument, bbs));
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + place.string()};
  for (const std::string& variable : c.environment) environment.push_back(Filled(variable, bbs));
  std::vector<char*> argv_c, envp_c;
  for (std::string& each : argv) argv_c.push_back(each.data());
  for (std::string& each : environment) envp_c.push_back(each.data());
  argv_c.push_back(nullptr);
  envp_c.push_back(nullptr);

  int caller = -1;
  pid_t door = -1;
  if (c.socket) {
    Loopback line;
    door = fork();
    if (door == 0) {
      const int nothing = open("/dev/null", O_RDWR);
      dup2(nothing, 0);
      dup2(nothing, 1);
      if (line.door == kHandle) {
        fcntl(kHandle, F_SETFD, 0);  // dup2 to itself would leave it closing on exec
      } else {
        dup2(line.door, kHandle);
      }
      execve("/bin/sh", argv_c.data(), envp_c.data());
      _exit(127);
    }
    caller = dup(line.client);
  } else {
    door = forkpty(&caller, nullptr, nullptr, nullptr);
    if (door == 0) {
      execve("/bin/sh", argv_c.data(), envp_c.data());
      _exit(127);
    }
  }
  ASSERT_GT(door, 0);
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, door, 0));
  {
    Terminal terminal(caller);
    EXPECT_TRUE(terminal.Await(testing::prompt::kSound)) << terminal.Tail();
  }
  close(caller);  // the caller hangs up
  pollfd gone{ended, POLLIN, 0};
  EXPECT_EQ(poll(&gone, 1, 15000), 1) << "the door went on after the hang-up";
  kill(door, SIGKILL);
  waitpid(door, nullptr, 0);
  close(ended);
  // What the script or the door had to say went to the log, not to the caller.
  EXPECT_TRUE(fs::exists(game / "door-errors.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Guides, DoorScriptTest,
    ::testing::Values(
        // Synchronet's Standard method: its environment, DOOR32.SYS with LF, 0 and -1.
        ScriptCase{"synchronet.sh",
                   {},
                   {"SBBSNODE={bbs}/node1", "SBBSNNUM=1"},
                   "node1/DOOR32.SYS",
                   Door32("0", "-1", "Synchronet", "30", "\n"),
                   false},
        // Its Socket method: type 2 and the socket's handle, telnet already taken out.
        ScriptCase{"synchronet-socket.sh",
                   {},
                   {"SBBSNODE={bbs}/node1", "SBBSNNUM=1"},
                   "node1/DOOR32.SYS",
                   Door32("2", std::to_string(kHandle), "Synchronet", "30", "\n"),
                   true},
        // ENiGMA's abracadabra: the drop file and the node as arguments, 2 and -1, CR LF.
        ScriptCase{"enigma.sh",
                   {"{bbs}/node1/door32.sys", "1"},
                   {},
                   "node1/door32.sys",
                   Door32("2", "-1", "ENiGMA", "546", "\r\n"),
                   false},
        // WWIV's STDIO chain: %E %N; line 9 in seconds.
        ScriptCase{"wwiv.sh",
                   {"{bbs}/e/1/temp/door32.sys", "1"},
                   {},
                   "e/1/temp/door32.sys",
                   Door32("0", "9", "WWIV 5.9.0", "1800", "\n"),
                   false},
        // Magicka, stdio = true: the node and the socket as arguments, the node's door.sys.
        ScriptCase{"magicka.sh",
                   {"1", "9"},
                   {},
                   "node1/door.sys",
                   testing::DoorSys("COM1:", "38400", "Jane Doe", "30", "GR"),
                   false},
        // Magicka, stdio = false: the raw telnet socket named in door32.sys.
        ScriptCase{"magicka-socket.sh",
                   {"1", std::to_string(kHandle)},
                   {},
                   "node1/door32.sys",
                   Door32("2", std::to_string(kHandle), "Magicka", "30", "\r\n"),
                   true},
        // Mystic: the node's temporary directory and the node.
        ScriptCase{"mystic.sh",
                   {"{bbs}/temp1", "1"},
                   {},
                   "temp1/DOOR32.SYS",
                   Door32("2", "-1", "Mystic", "30", "\r\n"),
                   false},
        // Talisman: the node; a DOOR.SYS when it writes no DOOR32.SYS.
        ScriptCase{"talisman.sh",
                   {"1"},
                   {},
                   "node1/DOOR.SYS",
                   testing::DoorSys("COM1:", "38400", "Jane Doe", "30", "GR"),
                   false}),
    [](const auto& test) {
      std::string name = test.param.script;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace corvreel
