#include "errors/error_trap.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <source_location>
#include <stdexcept>

#include "door_fixture.h"
#include "errors/error_log.h"
#include "errors/trapped_link.h"

namespace corvreel {
namespace {

using testing::DoorTest;
using testing::ReadFile;

constexpr std::string_view kLostCarrier =
    "\x1b[0;37;40m\x1b[2J\x1b[12;32H** LOST CARRIER **\r\n\r\n\r\n";
constexpr std::string_view kFatalError =
    "\x1b[0;37;40m\x1b[2J\x1b[12;32H** FATAL ERROR **\r\n\r\n\r\n";

// A caller's line whose writes fail as scripted, one failure per write, then go through. A
// failure takes the first `bytes_taken` bytes of its write before it fails.
class ScriptedLink : public Link {
 public:
  void Write(std::string_view bytes) override {
    ++writes;
    if (!failures.empty()) {
      Failure failure = failures.front();
      if (failures.size() > 1 || !keep_failing) failures.pop_front();
      failure.bytes_taken = std::min(failure.bytes_taken, bytes.size());
      sent.append(bytes.substr(0, failure.bytes_taken));
      throw failure;
    }
    sent.append(bytes);
  }
  std::size_t Waiting() override { return 0; }
  std::string Read(std::size_t) override { return {}; }
  bool Carrier() override { return carrier; }
  void Close() override { closed = true; }

  std::deque<Failure> failures;
  bool keep_failing = false;  // the last scripted failure repeats for ever
  bool carrier = true;
  std::string sent;
  int writes = 0;
  bool closed = false;
};

Failure Gone() {
  Failure gone(code::kCallerGone, "STDIO hung up by the BBS", "STDIO: hung up by the BBS");
  gone.caller_gone = true;
  return gone;
}

// A run of the program's steps with nothing of a visit to keep: the trap's end for a failure,
// the status of any other end.
int RunWithErrorTrap(Door& door, const std::function<void()>& steps) {
  const Trapped run = RunTrapped(steps);
  return run.failure ? EndOnFailure(door, *run.failure) : run.status;
}

struct ErrorTrapTest : DoorTest {
  ScriptedLink line;
  TrappedLink trapped{door, line};  // the line as the trap keeps it
  ErrorTrapTest() { door.io.link = &trapped; }
  // Runs one screen update to the caller under the trap.
  int SendUnderTrap() {
    return RunWithErrorTrap(door, [&] {
      door.SendText("HELLO");
      door.Flush();
    });
  }
  std::string Log() { return ReadFile(dir / "Dorerror.dat"); }
  int Reports() {
    const std::string log = Log();
    int count = 0;
    for (std::size_t at = log.find("ERROR:"); at != std::string::npos;
         at = log.find("ERROR:", at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(ErrorTrapTest, AHungUpCallerIsALostCarrierAtOnce) {
  line.carrier = false;
  line.failures = {Gone()};
  EXPECT_EQ(SendUnderTrap(), kFatalStatus);
  EXPECT_EQ(line.writes, 1);  // not written again
  EXPECT_TRUE(Console().ends_with(kLostCarrier));
  EXPECT_EQ(Reports(), 1);
  // A hang-up is told as one, not as a modem that did not answer.
  EXPECT_NE(Log().find("* CALLER GONE. THE CALLER'S LINE ENDED OR FELL SILENT; DEV: SAYS HOW. *"),
            std::string::npos);
  EXPECT_NE(Log().find("ERROR: 99 "), std::string::npos);
  EXPECT_DOUBLE_EQ(machine.clock.Monotonic(), 3.0);  // the sysop reads the notice
  EXPECT_EQ(machine.speaker.beeps, 1);
  EXPECT_EQ(line.sent, "");
}

TEST_F(ErrorTrapTest, FiveDeviceTimeOutsInARunAreWrittenAgainSilentlyTheSixthIsFatal) {
  const Failure time_out(code::kDeviceTimeout, "COM2:", "modem lines down");
  line.failures.assign(5, time_out);
  EXPECT_EQ(SendUnderTrap(), 0);
  EXPECT_EQ(line.sent, "HELLO");
  EXPECT_EQ(state.DeviceTimeoutRetries, 5);
  EXPECT_EQ(machine.speaker.beeps, 5);
  EXPECT_EQ(Log(), "");

  line.failures = {time_out};  // the count is for the whole run: this one is not retried
  EXPECT_EQ(SendUnderTrap(), kFatalStatus);
  EXPECT_EQ(machine.speaker.beeps, 6);
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(Console().ends_with(kFatalError));  // the carrier is still up
}

TEST_F(ErrorTrapTest, DeviceErrorsAreReportedAndWrittenAgainAtMostFiveTimes) {
  line.failures = {Failure(code::kDeviceIo, "COM2:", "I/O error")};
  line.keep_failing = true;
  EXPECT_EQ(SendUnderTrap(), kFatalStatus);
  EXPECT_EQ(line.writes, 6);
  EXPECT_EQ(Reports(), 6);  // one for each retry and one for the end
  EXPECT_EQ(machine.speaker.beeps, 6);
}

// The line judges a failure before the trap may write again: a modem's time-out or device error
// with its carrier down is the caller gone, never written again, and reaches the game as one.
TEST_F(ErrorTrapTest, OnlyTimeOutsAndDeviceErrorsOfALiveLineAreWrittenAgain) {
  struct {
    const char* name;
    Failure failure;
    bool carrier;
    bool retried;
  } cases[] = {
      {"a modem's time-out", Failure(code::kDeviceTimeout, "COM2:", ""), true, true},
      {"a device error", Failure(code::kDeviceIo, "COM2:", ""), true, true},
      {"a time-out with the carrier down", Failure(code::kDeviceTimeout, "COM2:", ""), false,
       false},
      {"a device error with the carrier down", Failure(code::kDeviceIo, "COM2:", ""), false, false},
      {"a hang-up", Gone(), true, false},
      {"a held file", Failure(code::kPermissionDenied, "Player.$$$", ""), true, false},
      {"a missing file", Failure(code::kFileNotFound, "NEWS.IMG", ""), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.DeviceTimeoutRetries = 0;
    ScriptedLink one;
    one.failures = {c.failure};
    one.carrier = c.carrier;
    TrappedLink judged(door, one);
    bool gone = false;
    try {
      judged.Write("HELLO");
    } catch (const Failure& failure) {
      gone = failure.caller_gone;
    }
    EXPECT_EQ(one.writes, c.retried ? 2 : 1);
    EXPECT_EQ(gone, !c.carrier || c.failure.caller_gone);
  }
}

// A write cut short by a failure and made again sends only what the line did not take: the
// caller never sees a byte twice, and a write that fails for good says how much went out.
TEST_F(ErrorTrapTest, AWriteMadeAgainResumesAfterWhatTheLineTook) {
  Failure time_out(code::kDeviceTimeout, "COM2:", "the modem did not answer");
  time_out.bytes_taken = 3;
  line.failures = {time_out, time_out};
  EXPECT_EQ(SendUnderTrap(), 0);
  EXPECT_EQ(line.sent, "HELLO");  // HEL, L, then O: never HELHELLO

  Failure stuck(code::kDeviceIo, "COM2:", "I/O error");
  stuck.bytes_taken = 2;
  ScriptedLink failing;
  failing.failures = {stuck};
  failing.keep_failing = true;
  TrappedLink judged(door, failing);
  std::size_t taken = 0;
  try {
    judged.Write("0123456789abcdef");
  } catch (const Failure& failure) {
    taken = failure.bytes_taken;
  }
  EXPECT_EQ(failing.sent, "0123456789ab");  // two bytes a write, six writes
  EXPECT_EQ(taken, failing.sent.size());
}

// Once the trap has taken over the end of the program, a failing line is not written again.
TEST_F(ErrorTrapTest, NothingIsWrittenAgainOnceTheTrapHasTakenOver) {
  line.failures = {Failure(code::kDeviceTimeout, "COM2:", "")};
  trapped.StopRetrying();
  EXPECT_EQ(SendUnderTrap(), kFatalStatus);
  EXPECT_EQ(line.writes, 1);
  EXPECT_EQ(machine.speaker.beeps, 1);  // the trap's own beep only
}

TEST_F(ErrorTrapTest, ALocalVisitAlwaysShowsAFatalError) {
  MakeLocal();
  const int status =
      RunWithErrorTrap(door, [] { throw Failure(code::kFileNotFound, "FIRST.IMG", "missing"); });
  EXPECT_EQ(status, kFatalStatus);
  EXPECT_EQ(Console(), kFatalError);
  EXPECT_NE(Log().find("ERROR: 53 "), std::string::npos);
}

TEST_F(ErrorTrapTest, ABadFileNameLeavesAtOnceWithColoursReset) {
  EXPECT_EQ(RunWithErrorTrap(door, [] { throw Failure(code::kBadFileName, "", "bad"); }),
            kFatalStatus);
  EXPECT_EQ(Console(),
            "\x1b[0;37;40m\x1b[2J\x1b[12;22HFATAL ERROR: BAD FILE NAME OR NUMBER\r\n"
            "\x1b[0;37;40m");
  EXPECT_EQ(line.sent, "\x1b[0;37;40m");
  EXPECT_DOUBLE_EQ(machine.clock.Monotonic(), 0.0);  // no pause
  EXPECT_EQ(Reports(), 1);
}

TEST_F(ErrorTrapTest, TheReportLocatesTheFailureAndNamesItsDevice) {
  int line_number = 0;
  RunWithErrorTrap(door, [&] {
    line_number = __LINE__ + 1;
    throw Failure(code::kPathNotFound, "node9/DOOR.SYS", "no such directory");
  });
  EXPECT_NE(
      Log().find("ERROR: 76  LINE: " + std::to_string(line_number) + "  DEV: node9/DOOR.SYS MSR: "),
      std::string::npos);
}

// The failure's own words reach the report's sixth line, with the place that raised it: a
// failure of the program names its file and line (also on line 3); a C++ exception carries its
// kind and words but no place, and is not put at the trap's own.
TEST_F(ErrorTrapTest, TheReportCarriesTheFailuresWordsAndWhereItWasRaised) {
  const std::string here(SourcePath(std::source_location::current().file_name()));
  struct Case {
    const char* name;
    std::function<void(int&)> fail;  // sets the line it raises on, when it raises
    std::string code;
    std::string words;
  };
  const Case cases[] = {
      {"a failure with its words",
       [](int& at) {
         at = __LINE__ + 1;
         throw Failure(code::kPathNotFound, "node9/DOOR.SYS", "node9/DOOR.SYS: no such directory");
       },
       "ERROR: 76 ", "node9/DOOR.SYS: no such directory"},
      {"the system's refusal",
       [](int& at) {
         at = __LINE__ + 1;
         ThrowErrno(EACCES, "Player.$$$");
       },
       "ERROR: 75 ", "Player.$$$: Permission denied"},
      {"a C++ fault", [](int&) { throw std::out_of_range("slot 101"); }, "ERROR: 9 ",
       "std::out_of_range: slot 101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "Dorerror.dat");
    int at = 0;
    RunWithErrorTrap(door, [&] { c.fail(at); });
    const std::string log = Log();
    const std::string place = at == 0 ? "not known" : here + ":" + std::to_string(at);
    EXPECT_NE(log.find(c.code + " LINE: " + std::to_string(at) + " "), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("*\r\nWHAT: " + c.words + "  AT: " + place + "\r\n")) << log;
    if (at == 0) {
      EXPECT_NE(log.find("ProgCounter= 0 "), std::string::npos) << log;
    }
  }
}

// Standard error led into a file for as long as it lives.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const std::filesystem::path& path)
      : path_(path), saved_(dup(STDERR_FILENO)) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CapturedStandardError() { Restore(); }
  std::string Text() {
    Restore();
    return ReadFile(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::filesystem::path path_;
  int saved_;
};

TEST_F(ErrorTrapTest, AReportThatCannotBeLoggedIsShownWithTheReason) {
  // Dorerror.dat cannot be written: something else took its name.
  std::filesystem::create_directory(dir / "Dorerror.dat");
  CapturedStandardError standard_error(dir / "stderr.txt");
  int at = 0;
  RunWithErrorTrap(door, [&] {
    at = __LINE__ + 1;
    throw Failure(code::kDiskFull, "Player.$$$", "disk full");
  });
  const std::string told = standard_error.Text();

  const std::string expected_start =
      "Dorerror.dat could not be written (Is a directory). The report:\r\n\xc4 CORVANTA REELS "
      "v2.0 ";
  const std::string expected_end =
      "LAST FILE: ???\r\n* DISK FULL!  PLEASE CLEAR MORE DISK SPACE AND RE-RUN THIS PROGRAM. *\r\n"
      "WHAT: disk full  AT: " +
      std::string(SourcePath(std::source_location::current().file_name())) + ":" +
      std::to_string(at) + "\r\n";
  const std::string console = Console();
  const std::size_t notice = console.find(kFatalError);
  ASSERT_NE(notice, std::string::npos);
  const std::string after_notice = console.substr(notice + kFatalError.size());
  EXPECT_EQ(after_notice.substr(0, expected_start.size()), expected_start);
  EXPECT_NE(after_notice.find("ERROR: 61  LINE: "), std::string::npos);
  EXPECT_NE(after_notice.find(expected_end), std::string::npos);
  EXPECT_EQ(told, after_notice.substr(0, told.size()));
  EXPECT_EQ(told.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(told.substr(told.size() - expected_end.size()), expected_end);
  EXPECT_EQ(line.sent, "");  // never the caller
}

// The trap's own failure is not trapped again, but it is told: the program still ends with the
// trap's status, and standard error says what went wrong in the trap and after which failure.
TEST_F(ErrorTrapTest, AFailureInsideTheTrapIsToldOnStandardError) {
  struct BrokenSpeaker : Speaker {
    void Play(const std::vector<Note>&) override {}
    void Beep() override { throw std::runtime_error("the speaker is gone"); }
  } speaker;
  Door broken(state,
              Platform{machine.clock, machine.random, machine.input, machine.keyboard,
                       machine.console, speaker, &line},
              dir);
  CapturedStandardError standard_error(dir / "stderr.txt");
  EXPECT_EQ(RunWithErrorTrap(broken, [] { throw Failure(code::kDiskFull, "Player.$$$", "full"); }),
            kFatalStatus);
  EXPECT_EQ(standard_error.Text(),
            "corvreel: the error trap failed while ending the program after error 61: the "
            "speaker is gone\n");
}

TEST_F(ErrorTrapTest, AnOrdinaryEndPassesItsStatusAndLogsNothing) {
  EXPECT_EQ(RunWithErrorTrap(door, [&] { door.EndProgram(7); }), 7);
  EXPECT_EQ(RunWithErrorTrap(door, [] {}), 0);
  EXPECT_EQ(RunTrapped([] { throw VisitTimedOut{}; }).way, Trapped::Way::kTimedOut);
  EXPECT_EQ(Log(), "");
}

// A hang-up whose save could not be made is one report, of the save's failure (what the sysop
// must mend), with the hang-up's cause in its words.
TEST_F(ErrorTrapTest, AHangUpsDroppedSaveIsOneReportOfTheSavesFailure) {
  const Failure dropped(code::kDiskFull, "Player.$$$", "Player.$$$: No space left on device");
  EXPECT_EQ(EndOnFailure(door, Gone(), &dropped), kFatalStatus);
  EXPECT_EQ(Reports(), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("ERROR: 61 "), std::string::npos) << log;
  EXPECT_NE(log.find("DEV: Player.$$$ (hang-up save dropped) MSR:"), std::string::npos) << log;
  EXPECT_NE(log.find("WHAT: Player.$$$: No space left on device; after STDIO: hung up by the BBS"),
            std::string::npos)
      << log;
}

TEST_F(ErrorTrapTest, AHangUpAfterTheVisitEndedIsQuiet) {
  EXPECT_EQ(EndQuietly(door), 0);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(machine.speaker.beeps, 0);
}

TEST_F(ErrorTrapTest, ProgramFaultsCarryTheirCodes) {
  RunWithErrorTrap(door, [] { throw std::out_of_range("slot 101"); });
  EXPECT_NE(Log().find("ERROR: 9 "), std::string::npos);
  EXPECT_NE(Log().find("* SOMETHING HAS EXCEEDED ALLOWABLE RANGES. POSSIBLY TOO MANY PLAYERS. *"),
            std::string::npos);
}

}  // namespace
}  // namespace corvreel
