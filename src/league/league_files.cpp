#include "league/league_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "records/sanitise.h"

namespace corvreel::league {
namespace {

constexpr double kLockRetrySeconds = 0.02;
constexpr std::size_t kMaxLogLine = 300;

}  // namespace

std::filesystem::path LeaguePath(const std::filesystem::path& dir, std::string_view part) {
  const std::filesystem::path folder = dir / std::string(paths::kFolder);
  std::filesystem::create_directories(folder);
  return part.empty() ? folder : folder / std::string(part);
}

std::filesystem::path LeagueFolder(const std::filesystem::path& dir, std::string_view folder) {
  const std::filesystem::path path = LeaguePath(dir, folder);
  std::filesystem::create_directories(path);
  return path;
}

std::optional<RecordLock> LockLeague(const std::filesystem::path& dir, Clock& clock,
                                     double wait_seconds) {
  const std::filesystem::path path = LeaguePath(dir, paths::kLock);
  const std::string device(paths::kLock);
  const double until = clock.Monotonic() + wait_seconds;
  for (;;) {
    if (auto lock = RecordLock::TryExclusive(path, device)) return lock;
    const double now = clock.Monotonic();
    if (now >= until) return std::nullopt;
    clock.SleepUntil(std::min(until, now + kLockRetrySeconds));
  }
}

void LogLine(const std::filesystem::path& dir, Clock& clock, std::string_view text) {
  std::string line = clock.DateText() + " " + clock.TimeText() + "  ";
  AppendSanitised(line, text.substr(0, kMaxLogLine));
  line += "\r\n";
  const std::string path = (dir / std::string(paths::kLog)).string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write of a short line: lines of nodes writing at once never mix.
  const ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

}  // namespace corvreel::league
