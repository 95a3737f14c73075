#include "errors/error_log.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <utility>

#include "door_fixture.h"
#include "own_namespaces.h"
#include "platform/atomic_file.h"
#include "platform/failure.h"

namespace corvreel {
namespace {

using testing::DoorTest;
using testing::ReadFile;

const std::string kRuleLine = "\xc4 CORVANTA REELS v2.0 " + std::string(56, '\xc4') + "\r\n";

struct ErrorLogTest : DoorTest {
  ErrorLogTest() {
    state.UserName = "JOHN SMITH";
    state.CommPort = "COM2:";
    state.PortSpeed = "38400";
    state.ConnectSpeed = "19200";
    state.PortBase = 0x3F8;
  }
};

TEST_F(ErrorLogTest, AMissingFileReportIsFiveLinesAndTheWordsEndedByCrLf) {
  state.CurrentFile = "DOOR.SYS";
  ASSERT_TRUE(WriteErrorLog(door,
                            {53, 57, 1234, "DOOR.SYS", "DOOR.SYS: No such file or directory",
                             "handover/drop_file.cpp:57"},
                            ErrorDiagnostic(door)));
  EXPECT_EQ(kRuleLine.size(), 80u);  // 78 characters and the line end
  EXPECT_EQ(ReadFile(dir / "Dorerror.dat"),
            kRuleLine +
                "12-10-1994 10:00:00 JOHN SMITH  Mode:COM2:  Locked: 38400  Connect: 19200\r\n"
                "ERROR: 53  LINE: 57  DEV: DOOR.SYS MSR:  1016 + 6 =  176 COM2: "
                "ProgCounter= 1234 \r\n"
                "LAST FILE: DOOR.SYS\r\n"
                "* COULD NOT FIND A NEEDED FILE ON DISK. *\r\n"
                "WHAT: DOOR.SYS: No such file or directory  AT: handover/drop_file.cpp:57\r\n");
}

TEST_F(ErrorLogTest, ATimeOutReportIsAppendedAfterTheLastAndNamesNoFileAsQuestionMarks) {
  state.CurrentFile = "DOOR.SYS";
  WriteErrorLog(door, {53, 57, 1234, "DOOR.SYS", "gone", "handover/drop_file.cpp:57"},
                ErrorDiagnostic(door));
  const std::string first = ReadFile(dir / "Dorerror.dat");

  machine.link.carrier = false;  // the caller hung up: carrier detect is down
  machine.clock.Advance(75);
  state.CurrentFile.clear();
  state.UserName = "";
  WriteErrorLog(door, {24, 310, 0, "COM2:", "", ""}, ErrorDiagnostic(door));
  EXPECT_EQ(ReadFile(dir / "Dorerror.dat"),
            first + kRuleLine +
                "12-10-1994 10:01:15   Mode:COM2:  Locked: 38400  Connect: 19200\r\n"
                "ERROR: 24  LINE: 310  DEV: COM2: MSR:  1016 + 6 =  48 COM2: ProgCounter= 0 \r\n"
                "LAST FILE: ???\r\n"
                "* DEVICE TIME OUT. YOUR MODEM DID NOT RESPOND WITHIN THE ALLOWED TIME. *\r\n"
                "WHAT:   AT: not known\r\n");
  EXPECT_EQ(state.CurrentFile, "???");
}

// The words are one line of the report, whatever they hold: line ends and escapes made blanks,
// and no longer than the report keeps.
TEST_F(ErrorLogTest, TheWordsStayOneLineOfBoundedLength) {
  struct {
    std::string words;
    std::string line;
  } cases[] = {
      {"COM2: gone\r\n\x1b[2J\x07", "WHAT: COM2: gone   [2J   AT: terminal/door.cpp:1"},
      {std::string(kWordsWidth + 50, 'w'),
       "WHAT: " + std::string(kWordsWidth, 'w') + "  AT: terminal/door.cpp:1"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir / "Dorerror.dat");
    WriteErrorLog(door, {57, 1, 1, "COM2:", c.words, "terminal/door.cpp:1"}, ErrorDiagnostic(door));
    const std::string log = ReadFile(dir / "Dorerror.dat");
    EXPECT_TRUE(log.ends_with("*\r\n" + c.line + "\r\n")) << log;
  }
}

// How a disk is full for the test: a file system of 16 KiB of its own, mounted on the game
// directory in a mount namespace of the child alone and filled to its last block; or the size
// limit of files (`ulimit -f`), which fails a write the same way.
enum class FullDisk { kSmallFileSystem, kSizeLimit };

// Makes `dir` a file system of 16 KiB of its own in a mount namespace of this process; the
// reason when it cannot.
std::string SmallFileSystemOn(const std::filesystem::path& dir) {
  if (std::string why = testing::OwnNamespaces(CLONE_NEWNS); !why.empty()) return why;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k,mode=0755") != 0) {
    return std::string("no file system can be mounted here: ") + std::strerror(errno);
  }
  return {};
}

// Fills the file system of `dir` to its last byte.
void Fill(const std::filesystem::path& dir) {
  const int fd = open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, "f", 1) > 0) {
  }
  close(fd);
}

// A report written on a full disk, in a child process that makes the disk full, with a log of
// `before` there first (none when empty): the log is left as it was (no log left behind empty,
// no report half written), and the report is on the sysop's screen. The child tells what it saw
// through a pipe: "+", whether WriteErrorLog said the log was written, whether the sysop's
// screen has the report, then the log's bytes or "none"; or why it could not make the disk full.
TEST_F(ErrorLogTest, AFullDiskLeavesTheLogAsItWasAndTheReportOnTheSysopsScreen) {
  // A log whose last block has room for the first bytes of a report only: a report that would
  // be half written.
  const std::string one_report = kRuleLine + std::string(4096 - 80 - 2 - 30, 'x') + "\r\n";
  for (const FullDisk way : {FullDisk::kSmallFileSystem, FullDisk::kSizeLimit}) {
    for (const std::string& before : {std::string(), one_report}) {
      SCOPED_TRACE((way == FullDisk::kSizeLimit ? "size limit, " : "full file system, ") +
                   std::string(before.empty() ? "no log yet" : "a log of one report"));
      std::filesystem::remove(dir / "Dorerror.dat");
      int out[2];
      ASSERT_EQ(pipe(out), 0);
      const pid_t child = fork();
      if (child == 0) {
        close(out[0]);
        std::string said;
        if (way == FullDisk::kSmallFileSystem) said = SmallFileSystemOn(dir);
        if (said.empty()) {
          if (!before.empty()) testing::WriteFile(dir / "Dorerror.dat", before);
          if (way == FullDisk::kSmallFileSystem) {
            Fill(dir);
          } else {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{before.size() + 30, before.size() + 30};
            setrlimit(RLIMIT_FSIZE, &limit);
          }
          const bool written = WriteErrorLog(
              door, {61, 1, 1, "Player.$$$", "Player.$$$: No space left on device", "x.cpp:1"},
              ErrorDiagnostic(door));
          const bool on_screen =
              Console().find("Dorerror.dat could not be written") != std::string::npos &&
              Console().find("Player.$$$: No space left on device") != std::string::npos;
          said = std::string("+") + (written ? "1" : "0") + (on_screen ? "1" : "0") +
                 (std::filesystem::exists(dir / "Dorerror.dat") ? ReadFile(dir / "Dorerror.dat")
                                                                : "none");
        }
        const bool sent =
            write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(sent ? 0 : 1);
      }
      close(out[1]);
      std::string said;
      char block[4096];
      for (ssize_t got; (got = read(out[0], block, sizeof block)) > 0;) said.append(block, got);
      close(out[0]);
      waitpid(child, nullptr, 0);
      if (!said.starts_with("+")) {
        std::cout << "full file system not tried: " << said << "\n";
        continue;
      }
      EXPECT_EQ(said[1], '0') << "the log was said to be written";
      EXPECT_EQ(said[2], '1') << "the report is not on the sysop's screen";
      const std::string log = said.substr(3);
      EXPECT_TRUE(log == (before.empty() ? "none" : before))
          << "the log: " << (log == "none" ? "none" : std::to_string(log.size()) + " bytes")
          << ", where it had " << before.size();
    }
  }
}

TEST_F(ErrorLogTest, ALocalVisitHasNoLineToAsk) {
  MakeLocal();
  state.PortBase = 0;
  EXPECT_EQ(ErrorDiagnostic(door), " 0 + 6 =  0 LOCAL");
}

TEST_F(ErrorLogTest, AnAddressFrom8000UpIsShownUnsigned) {
  state.PortBase = static_cast<std::int16_t>(0xE800);
  EXPECT_EQ(ErrorDiagnostic(door), " 59392 + 6 =  176 COM2:");
}

TEST(ErrorMessages, EachCodeCarriesItsMessage) {
  struct {
    int code;
    std::string_view message;
  } cases[] = {
      {6, "THERE IS AN INTERNAL PROGRAMMING PROBLEM. PLEASE NOTIFY NORVALITH!"},
      {9, "SOMETHING HAS EXCEEDED ALLOWABLE RANGES. POSSIBLY TOO MANY PLAYERS."},
      {7, "OUT OF MEMORY! YOUR SYSTEM DOES NOT HAVE ENOUGH MEMORY ALLOCATED."},
      {25, "DEVICE ERROR. MODEM FAILURE OR COMMUNICATIONS PORT FAILURE."},
      {57, "DEVICE ERROR. MODEM FAILURE OR COMMUNICATIONS PORT FAILURE."},
      {64, "BAD FILE NAME. PROGRAM TRIED TO ACCESS A FILE/DEVICE WITH A BAD NAME."},
      {61, "DISK FULL!  PLEASE CLEAR MORE DISK SPACE AND RE-RUN THIS PROGRAM."},
      {62, "FILE CUT SHORT. PROGRAM TRIED TO READ A FILE THAT IS CORRUPTED OR EMPTY."},
      {71, "DISK ERROR. CHECK HARD DISK OR DISK CONTROLLER CARD FAILURE."},
      {76, "PATH NOT FOUND. A PATH YOU HAVE SPECIFIED DOES NOT EXIST."},
      {98, "COM PORT IMPROPERLY DEFINED. CHECK DOOR.SYS OR DORINFOx.DEF FILE."},
      {67, "TOO MANY FILES OPEN. RAISE THE LIMIT OF OPEN FILES FOR THE BBS'S USER."},
      {68, "NETWORK SHARE STALE (ESTALE) OR GONE. CHECK AND REMOUNT THE GAME DIRECTORY."},
      {70, "FILE IN USE. ANOTHER NODE OR PROGRAM HELD A FILE OF THE GAME TOO LONG."},
      {73, "NO FILE LOCKS (ENOLCK). THE GAME DIRECTORY'S FILE SYSTEM CANNOT LOCK FILES."},
      {75, "ACCESS DENIED. THE BBS'S USER MAY NOT READ OR WRITE A GAME FILE OR DIRECTORY."},
      {1, "UNDEFINED ERROR OCCURRED. RECORD DETAILS AND NOTIFY NORVALITH."},
      {0, "UNDEFINED ERROR OCCURRED. RECORD DETAILS AND NOTIFY NORVALITH."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorMessage(c.code), c.message) << c.code;
}

TEST(ErrorMessages, FileSystemErrorsHaveCodesWhoseMessagesSayWhatHappened) {
  struct {
    int error_number;
    int code;
  } cases[] = {
      {EACCES, 75},  {EPERM, 75},  {EROFS, 75},   {ESTALE, 68}, {ENOTCONN, 68}, {ENOLCK, 73},
      {EMFILE, 67},  {ENFILE, 67}, {ENOSPC, 61},  {EDQUOT, 61}, {EFBIG, 77},    {ENOENT, 53},
      {ENOTDIR, 76}, {EIO, 57},    {EUCLEAN, 72}, {EAGAIN, 70}, {ENODEV, 71},   {EXDEV, 71},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureCodeFromErrno(c.error_number), c.code) << std::strerror(c.error_number);
  }
  // No error a system call can give is left without a code and a message of its own.
  for (int error_number = 1; error_number < 134; ++error_number) {
    const int code = FailureCodeFromErrno(error_number);
    EXPECT_NE(ErrorMessage(code), ErrorMessage(1)) << std::strerror(error_number);
  }
}

// The failure code of writing a player file into `folder`, as a BBS's user who may not write
// there: in a child process, which, when the suite runs as root (as CI does), first becomes
// `nobody`, so that the permissions apply. 0 when the write succeeds; -1 when the child could not
// become that user.
int CodeOfWritingAsTheBbsUser(const std::filesystem::path& folder) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
      const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0) {
        _exit(255);
      }
    }
    int code = 0;
    try {
      WriteFileAtomically(folder / "Player.$$$", "12-01-1994\r\n", "Player.$$$");
    } catch (const Failure& failure) {
      code = failure.code;
    }
    _exit(code);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

TEST(ErrorMessages, AFileTheBbsUserMayNotWriteIsAnAccessDenial) {
  // A game directory every user may read and enter, and nobody may write.
  const auto folder = testing::FreshDir("read-only-game");
  using std::filesystem::perms;
  std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec | perms::group_read |
                                           perms::group_exec | perms::others_read |
                                           perms::others_exec);
  const int code = CodeOfWritingAsTheBbsUser(folder);
  std::filesystem::permissions(folder, perms::owner_all);
  EXPECT_FALSE(std::filesystem::exists(folder / "Player.$$$"));
  ASSERT_NE(code, -1) << "could not run as the BBS's user";
  EXPECT_EQ(code, code::kAccessDenied);
  EXPECT_EQ(ErrorMessage(code),
            "ACCESS DENIED. THE BBS'S USER MAY NOT READ OR WRITE A GAME FILE OR DIRECTORY.");
}

// A report's number names the source file that raised the failure: one number for each file of
// the tree, the same wherever the tree lies.
TEST(SourceFiles, EachFileOfTheTreeHasItsOwnNumberWhereverTheSourcesLie) {
  const std::filesystem::path source = std::filesystem::path(CORVREEL_SOURCE_DIR) / "src";
  std::map<int, std::string> named;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = std::filesystem::relative(entry.path(), source).string();
    const int number = SourceFileNumber(entry.path().string());
    EXPECT_EQ(SourceFileNumber("/home/sysop/build/src/" + file), number) << file;
    const auto [taken, fresh] = named.emplace(number, file);
    EXPECT_TRUE(fresh) << file << " has the number of " << taken->second;
  }
  // FNV-1a of the path from the source folder on, folded to 16 bits, worked out separately for
  // files of the tree: a number in an old report still names its file.
  for (const auto& [file, number] : {std::pair<const char*, int>{"platform/cp437.cpp", 14902},
                                     {"errors/error_trap.cpp", 13799}}) {
    EXPECT_EQ(named[number], file);
  }
}

}  // namespace
}  // namespace corvreel
