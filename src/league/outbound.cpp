#include "league/outbound.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "league/league_files.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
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

// Hands over what waits in `folder` for `member`; kBusy when its .bsy is held. A .bsy left over
// by a mailer that died is logged and removed, and the hand-over tried again.
Listed HandOverWaiting(const fs::path& dir, const LeagueConfig& config, Clock& clock,
                       const Member& member, const fs::path& folder) {
  const OutboundPlace place = OutboundFor(config.outbound, config.outbound_zone, member.address);
  const fs::path out = LeagueFolder(dir, paths::kOut) / folder.filename();
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool busy = false;
    for (const fs::directory_entry& packet : fs::directory_iterator(folder)) {
      const std::string name = packet.path().filename().string();
      if (name.starts_with(".")) continue;  // a writer's temporary
      MakeFolders(out, out.filename().string());
      if (HandOver(place, packet.path(), out / name) == Listed::kBusy) {
        busy = true;
        break;
      }
    }
    if (!busy) return Listed::kListed;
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

}  // namespace

Listed HandOver(const OutboundPlace& place, const fs::path& waiting, const fs::path& sent) {
  MakeFolders(place.dir, place.dir.filename().string());
  const fs::path bsy = place.Bsy();
  if (!CreateNewFile(bsy, std::to_string(TheProcesses().OwnId()) + "\n", kNewFileMode,
                     bsy.filename().string())) {
    return Listed::kBusy;
  }
  Busy busy(bsy);
  // Moved first: once listed, the mailer may send and delete it at any moment. Both folders are
  // flushed, so that after a power cut the packet is in one of them.
  RenameDurably(waiting, sent, sent.filename().string());
  try {
    AppendLine(place.Flo(), "^" + fs::absolute(sent).lexically_normal().string() + "\n",
               place.Flo().filename().string());
  } catch (...) {
    std::error_code ignored;
    fs::rename(sent, waiting, ignored);
    throw;
  }
  return Listed::kListed;
}

void QueueForMembers(const fs::path& dir, const LeagueConfig& config, std::string_view packet,
                     std::string_view file_name, const FtnAddress& origin) {
  // A packet of the same board that still waits: its name up to the sequence number.
  const std::string_view same_board = file_name.substr(0, file_name.rfind('-') + 1);
  std::vector<FtnAddress> queued;
  std::vector<fs::path> written;
  try {
    for (const Member& member : config.members) {
      if (member.address == config.address || member.address == origin) continue;
      const FtnAddress to = config.RouteTo(member.address);
      if (to == origin || std::find(queued.begin(), queued.end(), to) != queued.end()) continue;
      queued.push_back(to);
      const fs::path waiting = LeagueFolder(dir, paths::kPending) / AddressKey(to);
      MakeFolders(waiting, waiting.filename().string());
      WriteFileAtomically(waiting / std::string(file_name), packet, std::string(file_name));
      written.push_back(waiting / std::string(file_name));
    }
  } catch (...) {
    // All or nothing: what was queued goes again with the rest when this is tried again.
    std::error_code ignored;
    for (const fs::path& file : written) fs::remove(file, ignored);
    throw;
  }
  for (const fs::path& file : written) {
    for (const fs::directory_entry& old : fs::directory_iterator(file.parent_path())) {
      const std::string name = old.path().filename().string();
      if (name.starts_with(same_board) && old.path() != file) fs::remove(old.path());
    }
  }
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
    if (HandOverWaiting(dir, config, clock, *member, folder.path()) == Listed::kBusy) {
      ++still_waiting;
    }
  }
  return still_waiting;
}

}  // namespace corvreel::league
