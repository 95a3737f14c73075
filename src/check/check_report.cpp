/*
 * Writes the check's report, one line per check led by a verdict word, and keeps the count of
 * failures and warnings that the closing line and the exit code are based on. It also builds the
 * phrases the check lines share: numbers, quoted texts, the system's reason for a refusal, the
 * chown and chmod commands that mend a path's access, the command that reruns the check as another
 * user, and what stands where a file belongs.
 */
#include "check/check_report.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>

#include "platform/files.h"

namespace corvreel::check {

void Report::Line(Verdict verdict, std::string_view text) {
  // Indexed by the Verdict's value, so these words keep the enum's order (ok, note, warning,
  // failed); each is eight characters wide so the texts line up in one column.
  static constexpr std::string_view kWords[] = {"ok      ", "note    ", "warning ", "FAILED  "};
  out_ << kWords[static_cast<int>(verdict)] << text << '\n';
  // Only failures and warnings are counted; ok and note lines change neither total.
  if (verdict == Verdict::kFailed) ++failures_;
  if (verdict == Verdict::kWarning) ++warnings_;
}

std::string Number(double value) {
  std::ostringstream text;
  // Default stream formatting drops a zero fraction: 60.0 gives "60", 30.5 gives "30.5".
  text << value;
  return text.str();
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::string Reason(int error_number) {
  return std::strerror(error_number);
}

namespace {

std::string UserName(uid_t id) {
  const passwd* entry = ::getpwuid(id);
  // With no passwd entry the number stands in the text instead: uid 1001 gives "1001".
  return entry ? std::string(entry->pw_name) : std::to_string(id);
}

std::string GroupName(gid_t id) {
  const group* entry = ::getgrgid(id);
  return entry ? std::string(entry->gr_name) : std::to_string(id);
}

// A path in single quotes, as a shell takes it whatever it holds.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it: it's gives
  // 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string MendAccess(const std::filesystem::path& path, std::string_view granted) {
  struct stat about {};
  // When stat fails, the result is empty, so a caller's sentence gains nothing.
  if (::stat(path.c_str(), &about) != 0) return "";
  char mode[8];
  // Permission bits together with setuid, setgid and sticky, as four octal digits: 0644.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(about.st_mode & 07777));
  std::error_code error;
  const std::string where =
      ShellQuoted(std::filesystem::absolute(path, error).lexically_normal().string());
  return " It belongs to " + UserName(about.st_uid) + ", group " + GroupName(about.st_gid) +
         ", mode " + mode + ": as root, chown " + UserName(::geteuid()) + " " + where +
         " && chmod " + std::string(granted) + " " + where + ".";
}

std::string CheckAsUserCommand() {
  std::error_code error;
  // On Linux this link names the running program; when it cannot be read, the fixed install path
  // is used.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) program = "/usr/games/corvreel";
  return "runuser -u USER -- " + program.string() + " --check";
}

std::string StandsThere(const std::filesystem::path& dir, std::string_view name) {
  const std::string what = NotAnOrdinaryFile(dir, name);
  return what.empty() ? std::string() : ": " + what + " stands there, not a file";
}

}  // namespace corvreel::check
