/*
 * Builds the paths of the league's folder in the game directory, takes its lock with a bounded
 * retry loop, keeps the ASKED mark that passes a sync request from one node to another, and
 * appends to the log. LeaguePath and LeagueFolder make their folders on every call. SyncAsked and
 * TakeSyncMark build the path themselves and create nothing, so a missing folder just reads as no
 * mark.
 */
#include "league/league_files.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "records/sanitise.h"

namespace corvreel::league {
namespace {

constexpr double kLockRetrySeconds = 0.02;
constexpr std::size_t kMaxLogLine = 300;

}  // namespace

std::filesystem::path LeaguePath(const std::filesystem::path& dir, std::string_view part) {
  const std::filesystem::path folder = dir / std::string(paths::kFolder);
  // Made on each call, so any path handed back already has its folder.
  MakeFolders(folder, std::string(paths::kFolder));
  return part.empty() ? folder : folder / std::string(part);
}

std::filesystem::path LeagueFolder(const std::filesystem::path& dir, std::string_view folder) {
  const std::filesystem::path path = LeaguePath(dir, folder);
  MakeFolders(path, path.filename().string());
  return path;
}

std::optional<RecordLock> LockLeague(const std::filesystem::path& dir, Clock& clock,
                                     double wait_seconds) {
  const std::filesystem::path path = LeaguePath(dir, paths::kLock);
  const std::string device(paths::kLock);
  const double until = clock.Monotonic() + wait_seconds;
  // Sleeps in 20 ms steps but never past the deadline. With wait_seconds 0, the first failed try
  // already finds now >= until and gives up. A 1 second wait makes about 50 tries.
  for (;;) {
    if (auto lock = RecordLock::TryExclusive(path, device)) return lock;
    const double now = clock.Monotonic();
    if (now >= until) return std::nullopt;
    clock.SleepUntil(std::min(until, now + kLockRetrySeconds));
  }
}

void AskForSync(const std::filesystem::path& dir) {
  // Made when missing; one mark answers every node that asked.
  static_cast<void>(
      CreateNewFile(LeaguePath(dir, paths::kAsked), "", kNewFileMode, std::string(paths::kAsked)));
}

bool SyncAsked(const std::filesystem::path& dir) {
  std::error_code error;
  return std::filesystem::exists(dir / std::string(paths::kFolder) / std::string(paths::kAsked),
                                 error);
}

void TakeSyncMark(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::remove(dir / std::string(paths::kFolder) / std::string(paths::kAsked), error);
}

void LogLine(const std::filesystem::path& dir, Clock& clock, std::string_view text) {
  std::string line = clock.DateText() + " " + clock.TimeText() + "  ";
  // The text is cut to 300 bytes before it is made safe, so one entry stays short whatever is
  // logged.
  AppendSanitised(line, text.substr(0, kMaxLogLine));
  line += "\r\n";
  try {
    AppendLine(dir / std::string(paths::kLog), line, std::string(paths::kLog));
  } catch (const std::exception&) {
    // A log that cannot be written is no reason to end anything.
  }
}

}  // namespace corvreel::league
