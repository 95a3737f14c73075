// corvreel --check against a visit's own start-up, both run as the built program on the same
// game directory and settings, spoiled one way at a time: the check fails exactly when start-up
// refuses the caller (a refused caller never sees the first screen, which bears their name).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/visit_fixture.h"
#include "door_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::Config;
using testing::DoorSys;
using testing::WriteFile;

// A ready game directory: the installed screens, a configuration for DOOR32.SYS, and a caller
// on the door's standard input and output.
void LayOut(const fs::path& dir) {
  for (const char* file : {"FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG", "CORVREEL.INS"}) {
    fs::copy_file(fs::path(CORVREEL_SOURCE_DIR) / "assets" / file, dir / file);
  }
  WriteFile(dir / "CORVREEL.CFG", Config().DropFile("DOOR32.SYS").Text());
  WriteFile(dir / "DOOR32.SYS",
            "0\r\n0\r\n38400\r\nBBS\r\n1\r\nJohn Smith\r\nJohn\r\n100\r\n45\r\n1\r\n1\r\n");
}

struct Case {
  std::string name;
  std::function<void(const fs::path&)> spoil;   // the one thing changed
  std::map<std::string, std::string> settings;  // the environment both runs get
  bool refused;
};

// The program started in `dir` with `arguments` and the case's settings, the caller's input
// at its end at once; returns the child's process id. Its standard output goes to `out`.
pid_t Start(const Case& c, const fs::path& dir, const std::string& arguments, const fs::path& out) {
  std::string run = "cd '" + dir.string() + "' && env -u CORVREEL_LINE -u CORVREEL_CONSOLE";
  for (int port = 1; port <= 4; ++port) run += " -u CORVREEL_COM" + std::to_string(port);
  for (const auto& [name, value] : c.settings) run += " " + name + "='" + value + "'";
  run += " " + std::string(CORVREEL_BINARY) + " " + arguments + " </dev/null >'" + out.string() +
         "' 2>&1";
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", run.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

int ExitStatus(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using Spoil = std::function<void(const fs::path&)>;

// The configuration replaced by `config`.
Spoil WithConfig(const Config& config) {
  return [config](const fs::path& d) { WriteFile(d / "CORVREEL.CFG", config.Text()); };
}

// The caller in a DOOR.SYS on `port`, with `config` (which names DOOR.SYS).
Spoil DoorSysOn(const std::string& port, const Config& config = Config()) {
  return [port, config](const fs::path& d) {
    WriteFile(d / "CORVREEL.CFG", config.Text());
    WriteFile(d / "DOOR.SYS", DoorSys(port, "38400", "John Smith", "45", "GR"));
  };
}

TEST(CheckAgreesWithStartUp, TheCheckFailsExactlyWhenStartUpRefuses) {
  const Config door32 = Config().DropFile("DOOR32.SYS");
  const Spoil as_laid_out = [](const fs::path&) {};
  const std::map<std::string, std::string> none;
  const std::map<std::string, std::string> com1_stdio = {{"CORVREEL_COM1", "stdio"}};
  const Case cases[] = {
      {"ready", as_laid_out, none, false},
      {"no configuration", [](const fs::path& d) { fs::remove(d / "CORVREEL.CFG"); }, none, true},
      {"five configuration lines",
       [](const fs::path& d) {
         WriteFile(d / "CORVREEL.CFG", "DOOR32.SYS\r\n60\r\n50\r\n1\r\n\r\n");
       },
       none, true},
      {"a seventh configuration line",
       [](const fs::path& d) {
         WriteFile(d / "CORVREEL.CFG", Config().DropFile("DOOR32.SYS").Text() + "60\r\n");
       },
       none, false},
      {"a byte-order mark before line 1",
       [](const fs::path& d) {
         WriteFile(d / "CORVREEL.CFG", "\xEF\xBB\xBF" + Config().DropFile("DOOR32.SYS").Text());
       },
       none, true},
      {"a port address no port would take, with DOOR32.SYS", WithConfig(door32.Address("ZZ")), none,
       false},
      {"an IRQ of 16", WithConfig(door32.Irq("16")), none, true},
      {"an IRQ of 5", WithConfig(door32.Irq("5")), none, false},
      {"no spins a day", WithConfig(door32.Turns("0")), none, true},
      {"minutes not a number", WithConfig(door32.Minutes("sixty")), none, true},
      {"no FIRST.IMG", [](const fs::path& d) { fs::remove(d / "FIRST.IMG"); }, none, true},
      {"no drop file", [](const fs::path& d) { fs::remove(d / "DOOR32.SYS"); }, none, true},
      {"a drop file cut short",
       [](const fs::path& d) {
         WriteFile(d / "DOOR32.SYS", "0\r\n0\r\n38400\r\nBBS\r\n1\r\nJohn Smith\r\n");
       },
       none, true},
      {"the player file a folder",
       [](const fs::path& d) { fs::create_directory(d / "Player.$$$"); }, none, true},
      {"the lock a folder", [](const fs::path& d) { fs::create_directory(d / "Player.LCK"); }, none,
       true},
      {"a drop file no reader takes", WithConfig(Config().DropFile("CALLER.TXT")), none, true},
      {"DOOR.SYS on COM1, set to stdio", DoorSysOn("COM1"), com1_stdio, false},
      {"DOOR.SYS on COM5", DoorSysOn("COM5"), none, true},
      {"DOOR.SYS on COM10", DoorSysOn("COM10"), com1_stdio, true},
      {"a port address of three digits", DoorSysOn("COM1", Config().Address("3F8")), com1_stdio,
       true},
      {"the caller's port set to a device that is not there",
       DoorSysOn("COM2"),
       {{"CORVREEL_COM2", "/dev/ttyNONE9"}},
       true},
      {"another port set to a device that is not there",
       as_laid_out,
       {{"CORVREEL_COM3", "/dev/ttyNONE9"}},
       false},
      {"music not a dialect", as_laid_out, {{"CORVREEL_MUSIC", "bogus"}}, false},
      {"the line not stdio", as_laid_out, {{"CORVREEL_LINE", "bogus"}}, false},
      {"the caller's character set unknown",
       as_laid_out,
       {{"CORVREEL_CALLER_CHARSET", "latin1"}},
       false},
      {"telnet neither on nor off", as_laid_out, {{"CORVREEL_TELNET", "yes"}}, false},
      {"a setting's name mistyped", as_laid_out, {{"CORVREEL_TELNTE", "on"}}, false},
  };
  struct Run {
    fs::path dir;
    pid_t check, visit;
  };
  std::vector<Run> runs;
  // Every case at once: a visit that starts waits a second on its first screen.
  for (const Case& c : cases) {
    const std::string number = std::to_string(runs.size());
    const fs::path dir = testing::FreshDir("game" + number);
    LayOut(dir);
    c.spoil(dir);
    const fs::path out = testing::FreshDir("out" + number);
    Run run{out, 0, 0};
    run.check = Start(c, dir, "--check", out / "check.txt");
    ASSERT_EQ(ExitStatus(run.check), 0 + (c.refused ? 1 : 0))
        << c.name << "\n"
        << testing::ReadFile(out / "check.txt");
    run.visit = Start(c, dir, "", out / "caller.txt");
    runs.push_back(run);
  }
  for (std::size_t at = 0; at < runs.size(); ++at) {
    const Case& c = cases[at];
    ExitStatus(runs[at].visit);
    const std::string caller = testing::ReadFile(runs[at].dir / "caller.txt");
    // The caller's name on the first screen, as start-up shows it once the caller is taken.
    const bool started = caller.find("\x1b[1;37;41mJOHN SMITH") != std::string::npos;
    EXPECT_EQ(started, !c.refused) << c.name << "\n" << caller.substr(0, 400);
  }
}

}  // namespace
}  // namespace corvreel
