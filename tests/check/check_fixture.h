// The game directory check on a fake machine: a ready game directory as a sysop lays it out,
// the machine as the check sees it, and a snapshot of every file to show that nothing changed.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "check/game_dir_check.h"
#include "core/visit_fixture.h"
#include "terminal/text.h"

namespace corvreel::testing {

namespace fs = std::filesystem;

// The machine as the check sees it, set by each test.
class FakeProbe : public SystemProbe {
 public:
  std::map<std::string, std::string, std::less<>> variables;
  std::map<std::string, std::string, std::less<>> devices = {
      {"COM1:", "stdio"}, {"COM2:", "/dev/null"}, {"COM3:", "/dev/ttyS2"}, {"COM4:", "/dev/ttyS3"}};
  FileSystemInfo file_system;

  std::optional<std::string> Variable(std::string_view name) override {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::string> VariableNames() override {
    std::vector<std::string> names;
    for (const auto& [name, value] : variables) names.push_back(name);
    return names;
  }
  std::string PortDevice(std::string_view port) override {
    const auto found = devices.find(port);
    return found == devices.end() ? std::string() : found->second;
  }
  // Descriptors open in this process and what they are; any other is not open.
  std::map<long, HandedOverKind> open;
  HandedOverKind HandedOver(int type, long handle) override {
    const auto found = open.find(handle);
    if (found == open.end()) return HandedOverKind::kStandardIo;
    const bool fits = (type == 2 && found->second == HandedOverKind::kSocket) ||
                      (type == 1 && found->second == HandedOverKind::kTerminal);
    return fits ? found->second : HandedOverKind::kStandardIo;
  }
  bool TelnetWanted(bool by_default) override {
    const std::string choice = Upper(Variable("CORVREEL_TELNET").value_or(""));
    return choice == "ON" ? true : choice == "OFF" ? false : by_default;
  }
  bool Superuser() override { return false; }
  bool terminal_stdio = false;  // standard input or output is a terminal
  bool StandardIoIsTerminal() override { return terminal_stdio; }
  FileSystemInfo FileSystemOf(const fs::path&) override { return file_system; }
};

inline constexpr std::string_view kPlayers =
    "12-01-1994\r\nJOHN SMITH,SMITTY, 400, 35, 12,12-09-1994,N\r\n"
    "JANE DOE,LUCKY JANE, 25300, 212, 15,12-10-1994,Y\r\n";

// Every file of a directory: its bytes, its modification time and its mode.
struct FileState {
  std::string bytes;
  timespec modified{};
  mode_t mode = 0;
  bool operator==(const FileState& other) const {
    return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && mode == other.mode;
  }
};
inline std::map<std::string, FileState> Snapshot(const fs::path& dir) {
  std::map<std::string, FileState> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat status {};
    EXPECT_EQ(lstat(entry.path().c_str(), &status), 0);
    // A folder's bytes are none; its time and mode still show a change.
    files[entry.path().filename().string()] = {
        S_ISREG(status.st_mode) ? ReadFile(entry.path()) : "", status.st_mtim, status.st_mode};
  }
  return files;
}

struct CheckTest : ::testing::Test {
  fs::path dir = testing::FreshDir("game");
  FakeProbe probe;
  fake::FakeClock clock;
  CommandLine command;
  std::string output;

  // A ready game directory: the installed screens, a configuration, the BBS's DOOR.SYS for a
  // caller on COM1 (standard I/O), two players, the lock file and an error log.
  CheckTest() {
    for (const char* file : {"FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG", "CORVREEL.INS"}) {
      fs::copy_file(fs::path(CORVREEL_SOURCE_DIR) / "assets" / file, dir / file);
    }
    WriteFile(dir / "CORVREEL.CFG", Config().Text());
    WriteFile(dir / "DOOR.SYS", DoorSys("COM1", "38400", "John Smith", "45", "GR"));
    WriteFile(dir / "Player.$$$", std::string(kPlayers));
    WriteFile(dir / "Player.LCK", "");
    WriteFile(dir / "Dorerror.dat", "");
  }
  int Check() {
    std::ostringstream lines;
    const int status = CheckGameDir(dir, command, probe, clock, lines);
    output = lines.str();
    return status;
  }
  // The lines of the last check that begin with `verdict`.
  std::vector<std::string> Lines(std::string_view verdict) const {
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(verdict)) found.push_back(line);
    }
    return found;
  }
};

}  // namespace corvreel::testing
