#include "errors/error_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/standard_error.h"
#include "terminal/text.h"
#include "terminal/version.h"

namespace corvreel {
namespace {

constexpr std::string_view kLogName = "Dorerror.dat";
constexpr std::size_t kHeadingWidth = 78;  // the rule, the program's name and version, the rule
constexpr char kRule = '\xc4';
constexpr std::string_view kUnknownFile = "???";

struct MessageRow {
  std::initializer_list<int> codes;
  std::string_view message;
};

const MessageRow kMessages[] = {
    {{2, 3, 4, 6, 10, 11, 13, 14, 15, 19, 20, 55},
     "THERE IS AN INTERNAL PROGRAMMING PROBLEM. PLEASE NOTIFY NORVALITH!"},
    {{5, 9}, "SOMETHING HAS EXCEEDED ALLOWABLE RANGES. POSSIBLY TOO MANY PLAYERS."},
    {{7, 258}, "OUT OF MEMORY! YOUR SYSTEM DOES NOT HAVE ENOUGH MEMORY ALLOCATED."},
    {{24}, "DEVICE TIME OUT. YOUR MODEM DID NOT RESPOND WITHIN THE ALLOWED TIME."},
    {{25, 57}, "DEVICE ERROR. MODEM FAILURE OR COMMUNICATIONS PORT FAILURE."},
    {{52, 64}, "BAD FILE NAME. PROGRAM TRIED TO ACCESS A FILE/DEVICE WITH A BAD NAME."},
    {{53}, "COULD NOT FIND A NEEDED FILE ON DISK."},
    {{61}, "DISK FULL!  PLEASE CLEAR MORE DISK SPACE AND RE-RUN THIS PROGRAM."},
    {{62}, "FILE CUT SHORT. PROGRAM TRIED TO READ A FILE THAT IS CORRUPTED OR EMPTY."},
    {{67}, "TOO MANY FILES OPEN. RAISE THE LIMIT OF OPEN FILES FOR THE BBS'S USER."},
    {{68}, "NETWORK SHARE STALE (ESTALE) OR GONE. CHECK AND REMOUNT THE GAME DIRECTORY."},
    {{70}, "FILE IN USE. ANOTHER NODE OR PROGRAM HELD A FILE OF THE GAME TOO LONG."},
    {{71, 72}, "DISK ERROR. CHECK HARD DISK OR DISK CONTROLLER CARD FAILURE."},
    {{73}, "NO FILE LOCKS (ENOLCK). THE GAME DIRECTORY'S FILE SYSTEM CANNOT LOCK FILES."},
    {{75}, "ACCESS DENIED. THE BBS'S USER MAY NOT READ OR WRITE A GAME FILE OR DIRECTORY."},
    {{76}, "PATH NOT FOUND. A PATH YOU HAVE SPECIFIED DOES NOT EXIST."},
    {{77}, "FILE TOO LARGE. A GAME FILE REACHED THE FILE-SIZE LIMIT OF THE BBS'S USER."},
    {{98}, "COM PORT IMPROPERLY DEFINED. CHECK DOOR.SYS OR DORINFOx.DEF FILE."},
    {{99}, "CALLER GONE. THE CALLER'S LINE ENDED OR FELL SILENT; DEV: SAYS HOW."},
};
constexpr std::string_view kUndefined =
    "UNDEFINED ERROR OCCURRED. RECORD DETAILS AND NOTIFY NORVALITH.";

// The words as one line of the report: control bytes (a line end, an escape) made blanks, so
// that the words never end the report's line or act on the sysop's screen, and cut to width.
std::string OneLine(std::string_view words) {
  std::string line(words.substr(0, kWordsWidth));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = ' ';
  }
  return line;
}

// Writes `bytes` at the end of the file; the errno that stopped it, or 0. `written` counts the
// bytes that went in before that.
int AppendAll(int fd, std::string_view bytes, off_t& written) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) return EIO;
    written += done;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

// Appends the report to Dorerror.dat; the errno that stopped it, or 0. A report that cannot be
// written whole (a full disk) is taken back: the log keeps what it had, and a log this report
// would have begun is not left behind empty. What another node appended meanwhile stays.
int AppendToLog(const std::filesystem::path& dir, std::string_view report) {
  const auto existing = FindFile(dir, kLogName);
  const std::filesystem::path path = existing ? *existing : dir / kLogName;
  bool made = false;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    made = fd >= 0;
    // Made by another node a moment ago: appended to as any log.
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  if (fd < 0) return errno;
  struct stat before {};
  const bool measured = ::fstat(fd, &before) == 0;
  off_t written = 0;
  int error = AppendAll(fd, report, written);
  struct stat after {};
  if (error != 0 && measured && ::fstat(fd, &after) == 0 &&
      after.st_size == before.st_size + written) {
    if (made && before.st_size == 0) {
      ::unlink(path.c_str());
    } else if (written > 0) {
      static_cast<void>(::ftruncate(fd, before.st_size));
    }
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

std::string_view ErrorMessage(int code) {
  for (const MessageRow& row : kMessages) {
    if (std::find(row.codes.begin(), row.codes.end(), code) != row.codes.end()) {
      return row.message;
    }
  }
  return kUndefined;
}

std::string_view SourcePath(std::string_view file_name) {
  if (const auto src = file_name.rfind("src/"); src != std::string_view::npos) {
    file_name.remove_prefix(src + 4);
  }
  return file_name;
}

int SourceFileNumber(std::string_view file_name) {
  file_name = SourcePath(file_name);
  std::uint32_t hash = 2166136261u;
  for (char c : file_name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<int>((hash >> 16) ^ (hash & 0xFFFF));
}

std::string ErrorDiagnostic(Door& door) {
  const int status = door.io.link != nullptr ? door.io.link->ModemStatus() : 0;
  const auto base = static_cast<std::uint16_t>(door.s.PortBase);
  return NumberText(base) + " + 6 = " + NumberText(status) + " " + door.s.CommPort;
}

bool WriteErrorLog(Door& door, const FailureContext& failure, std::string_view diagnostic) {
  SessionState& s = door.s;
  if (s.CurrentFile.empty()) s.CurrentFile = kUnknownFile;
  const std::string end = "\r\n";
  const std::string heading = " CORVANTA REELS v" + std::string(kProgramVersion) + " ";
  std::string report =
      kRule + heading + std::string(kHeadingWidth - 1 - heading.size(), kRule) + end;
  report += door.io.clock.DateText() + " " + door.io.clock.TimeText() + " " + s.UserName +
            "  Mode:" + s.CommPort + "  Locked: " + s.PortSpeed + "  Connect: " + s.ConnectSpeed +
            end;
  report += "ERROR:" + PrintNumber(failure.code) + " LINE:" + PrintNumber(failure.location) +
            " DEV: " + failure.device + " MSR: " + std::string(diagnostic) +
            " ProgCounter=" + PrintNumber(failure.code_address) + end;
  report += "LAST FILE: " + s.CurrentFile + end;
  report += "* " + std::string(ErrorMessage(failure.code)) + " *" + end;
  report += "WHAT: " + OneLine(failure.words) +
            "  AT: " + (failure.raised_at.empty() ? std::string("not known") : failure.raised_at) +
            end;

  const int error = AppendToLog(door.dir, report);
  if (error == 0) return true;
  const std::string lost = std::string(kLogName) + " could not be written (" +
                           std::strerror(error) + "). The report:" + end + report;
  door.ToConsole(lost);
  TellStandardError(lost);
  return false;
}

namespace {

// A failure the program raised carries its place (file and line); a C++ exception does not, and
// its place is "not known" (line 0, file number 0) rather than the trap's own.
FailureContext ContextOf(const Failure& failure) {
  FailureContext context;
  context.code = failure.code;
  context.device = failure.device;
  context.words = failure.what();
  if (failure.where.line() != 0) {
    const std::string_view file = SourcePath(failure.where.file_name());
    context.location = static_cast<int>(failure.where.line());
    context.code_address = SourceFileNumber(file);
    context.raised_at = std::string(file) + ":" + std::to_string(failure.where.line());
  }
  return context;
}

}  // namespace

bool ReportFailure(Door& door, const Failure& failure) {
  return WriteErrorLog(door, ContextOf(failure), ErrorDiagnostic(door));
}

}  // namespace corvreel
