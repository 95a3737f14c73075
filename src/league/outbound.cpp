#include "league/outbound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "league/league_files.h"
#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/file_batch.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/processes.h"

namespace corvreel::league {
namespace {

namespace fs = std::filesystem;

// The .bsy made by this process; removed when this goes.
class Busy {
 public:
  explicit Busy(fs::path path) : path_(std::move(path)) {}
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  // Its folder flushed too: a .bsy that came back after a power cut would hold the member's
  // packets until it went stale.
  ~Busy() { static_cast<void>(RemoveDurably(path_)); }

 private:
  fs::path path_;
};

const Member* MemberOfKey(const LeagueConfig& config, std::string_view key) {
  for (const Member& member : config.members) {
    if (AddressKey(member.address) == key) return &member;
  }
  return nullptr;
}

// A held .bsy as LEAGUE.LOG tells of it: since when, and who holds it.
struct Holder {
  bool there = false;
  std::string since;  // "MM-DD-YYYY HH:MM:SS", local time
  double age = 0;     // seconds
  long pid = 0;       // the process the file names, 0 when none
  bool alive = false;
};

Holder LookAtBusy(const fs::path& bsy, Clock& clock) {
  Holder holder;
  struct stat about {};
  if (::lstat(bsy.c_str(), &about) != 0) return holder;
  holder.there = true;
  holder.age = static_cast<double>(clock.WallSeconds() - about.st_mtime);
  holder.since = clock.WallText(about.st_mtime);
  // The mailer writes its process number into the file, with blanks before it at most.
  const auto bytes = ReadAtMost(bsy, 32);
  if (bytes) {
    std::size_t at = bytes->find_first_not_of(" \t");
    for (; at < bytes->size() && (*bytes)[at] >= '0' && (*bytes)[at] <= '9'; ++at) {
      if (holder.pid > 99'999'999) break;
      holder.pid = holder.pid * 10 + ((*bytes)[at] - '0');
    }
  }
  holder.alive = holder.pid > 0 && TheProcesses().Running(holder.pid);
  return holder;
}

// The sequence number in a packet's name ("<tag>-<board>-<sequence>.crl"), 0 when none.
std::uint64_t SequenceOf(const std::string& name) {
  const std::size_t dash = name.rfind('-');
  std::uint64_t sequence = 0;
  for (std::size_t at = dash + 1; dash != std::string::npos && at < name.size(); ++at) {
    if (name[at] < '0' || name[at] > '9' || sequence > UINT64_MAX / 10 - 9) break;
    sequence = sequence * 10 + static_cast<std::uint64_t>(name[at] - '0');
  }
  return sequence;
}

// The packets waiting in `folder`, the newest of each board alone: older ones, which a newer
// packet of their board replaces, are removed. One look at the folder, however many boards.
std::vector<fs::path> NewestOfEachBoard(const fs::path& folder) {
  std::map<std::string, std::pair<std::uint64_t, fs::path>> newest;  // by board
  for (const fs::directory_entry& packet : fs::directory_iterator(folder)) {
    const std::string name = packet.path().filename().string();
    if (name.starts_with(".")) continue;  // a writer's temporary
    const std::string board = name.substr(0, name.rfind('-') + 1);
    const std::uint64_t sequence = SequenceOf(name);
    auto [place, first] = newest.try_emplace(board, sequence, packet.path());
    if (first) continue;
    std::error_code ignored;
    if (sequence > place->second.first) {
      fs::remove(place->second.second, ignored);
      place->second = {sequence, packet.path()};
    } else {
      fs::remove(packet.path(), ignored);
    }
  }
  std::vector<fs::path> waiting;
  for (auto& [board, packet] : newest) waiting.push_back(std::move(packet.second));
  return waiting;
}

// Hands over what waits in `folder` for `member`, all under one hold of its .bsy; kBusy when
// that is held. A .bsy left over by a mailer that died is logged and removed, and the hand-over
// tried again.
Listed HandOverWaiting(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                       const Member& member, const fs::path& folder) {
  const OutboundPlace place = OutboundFor(config.outbound, config.outbound_zone, member.address);
  const fs::path out = LeagueFolder(dir, paths::kOut) / folder.filename();
  const std::vector<fs::path> waiting = NewestOfEachBoard(folder);
  if (waiting.empty()) return Listed::kListed;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (HandOver(place, waiting, out) == Listed::kListed) return Listed::kListed;
    const Holder holder = LookAtBusy(place.Bsy(), clock);
    if (!holder.there) continue;  // let go just now
    const std::string what = "the mailer's lock " + place.Bsy().string() + " for " +
                             AddressText(member.address) + " (there since " + holder.since + ")";
    if (!holder.alive && holder.age >= config.stale_busy_minutes * 60.0 && attempt == 0) {
      LogLine(dir, clock,
              "removed " + what + ": no living process holds it and it is older than " +
                  std::to_string(config.stale_busy_minutes) + " minutes");
      static_cast<void>(RemoveDurably(place.Bsy()));
      continue;
    }
    LogLine(dir, clock,
            "a packet waits: " + what +
                (holder.alive ? " held by process " + std::to_string(holder.pid)
                              : " with no living holder; taken as left over after " +
                                    std::to_string(config.stale_busy_minutes) + " minutes"));
    return Listed::kBusy;
  }
  return Listed::kBusy;
}

// Makes the .bsy at `bsy` with this process's number in it, when there is none; not flushed, as
// a lock file left by a power cut is one the stale rule removes.
bool TakeBusy(const fs::path& bsy) {
  const int fd = ::open(bsy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    ThrowFileErrno(errno, bsy, bsy.filename().string());
  }
  const std::string pid = std::to_string(TheProcesses().OwnId()) + "\n";
  const int error = WriteAll(fd, pid);
  ::close(fd);
  if (error != 0) {
    ::unlink(bsy.c_str());
    ThrowErrno(error, bsy.filename().string());
  }
  return true;
}

}  // namespace

Listed HandOver(const OutboundPlace& place, const std::vector<fs::path>& waiting,
                const fs::path& out) {
  MakeFolders(place.dir, place.dir.filename().string());
  const fs::path bsy = place.Bsy();
  if (!TakeBusy(bsy)) return Listed::kBusy;
  Busy busy(bsy);
  MakeFolders(out, out.filename().string());
  // Moved first: once listed, the mailer may send and delete them at any moment.
  std::vector<fs::path> moved;
  std::string lines;
  try {
    for (const fs::path& file : waiting) {
      const fs::path sent = out / file.filename();
      fs::rename(file, sent);
      moved.push_back(sent);
      lines += "^" + fs::absolute(sent).lexically_normal().string() + "\n";
    }
    // The names in league/out reach the disk before the lines that list them.
    FlushFolder(out, std::string(paths::kOut));
    AppendLine(place.Flo(), lines, place.Flo().filename().string());
  } catch (...) {
    std::error_code ignored;
    for (std::size_t n = 0; n < moved.size(); ++n) fs::rename(moved[n], waiting[n], ignored);
    throw;
  }
  return Listed::kListed;
}

void QueueForMembers(const fs::path& dir, const LeagueConfig& config, const fs::path& written,
                     std::string_view file_name, const FtnAddress& origin) {
  const FtnAddress toward_origin = config.RouteTo(origin);
  std::vector<FtnAddress> queued;
  std::vector<fs::path> linked;
  try {
    for (const Member& member : config.members) {
      if (member.address == config.address || member.address == origin) continue;
      const FtnAddress to = config.RouteTo(member.address);
      // Never back towards the board that made it: in a tree of hubs it came from there.
      if (to == origin || to == toward_origin ||
          std::find(queued.begin(), queued.end(), to) != queued.end()) {
        continue;
      }
      queued.push_back(to);
      const fs::path waiting = LeagueFolder(dir, paths::kPending) / AddressKey(to);
      MakeFolders(waiting, waiting.filename().string());
      // One file, written and flushed once, under one more name for each member.
      HardLink(written, waiting / std::string(file_name), std::string(file_name));
      linked.push_back(waiting / std::string(file_name));
    }
  } catch (...) {
    // All or nothing: what was queued goes again with the rest when this is tried again.
    std::error_code ignored;
    for (const fs::path& file : linked) fs::remove(file, ignored);
    throw;
  }
  // An older packet of the same board still waiting goes when they are handed over
  // (NewestOfEachBoard): one look at each member's folder a sync, not one a packet.
}

int FlushPending(const fs::path& dir, const LeagueConfig& config, Clock& clock) {
  int still_waiting = 0;
  const fs::path pending = LeagueFolder(dir, paths::kPending);
  for (const fs::directory_entry& folder : fs::directory_iterator(pending)) {
    const Member* member = MemberOfKey(config, folder.path().filename().string());
    if (!member || !folder.is_directory()) {  // no longer a member
      fs::remove_all(folder.path());
      continue;
    }
    Listed listed = Listed::kBusy;
    try {
      listed = HandOverWaiting(dir, config, clock, *member, folder.path());
    } catch (const std::exception& failure) {
      LogLine(dir, clock,
              "packets wait for " + AddressText(member->address) +
                  ": they could not be listed in the outbound: " + failure.what());
    }
    if (listed == Listed::kBusy) {
      // They wait here: their names reach the disk before anything counts on them.
      FlushFolder(folder.path(), std::string(paths::kPending));
      ++still_waiting;
    }
  }
  return still_waiting;
}

}  // namespace corvreel::league
