#include "league/outbound.h"

#include <unistd.h>

#include <string>

#include "league/league_files.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"

namespace corvreel::league {
namespace {

namespace fs = std::filesystem;

// The .bsy made by this process; removed when this goes.
class Busy {
 public:
  explicit Busy(fs::path path) : path_(std::move(path)) {}
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  ~Busy() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }

 private:
  fs::path path_;
};

const Member* MemberOfKey(const LeagueConfig& config, std::string_view key) {
  for (const Member& member : config.members) {
    if (AddressKey(member.address) == key) return &member;
  }
  return nullptr;
}

}  // namespace

Listed HandOver(const OutboundPlace& place, const fs::path& waiting, const fs::path& sent) {
  fs::create_directories(place.dir);
  const fs::path bsy = place.Bsy();
  if (!CreateNewFile(bsy, std::to_string(::getpid()) + "\n", 0644, bsy.filename().string())) {
    return Listed::kBusy;
  }
  Busy busy(bsy);
  // Moved first: once listed, the mailer may send and delete it at any moment.
  fs::rename(waiting, sent);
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
                     std::string_view file_name) {
  for (const Member& member : config.members) {
    if (member.address == config.address) continue;
    const fs::path waiting = LeagueFolder(dir, paths::kPending) / AddressKey(member.address);
    std::error_code ignored;
    fs::remove_all(waiting, ignored);  // an older packet not yet sent: this one replaces it
    fs::create_directories(waiting);
    WriteFileAtomically(waiting / std::string(file_name), packet, std::string(file_name));
  }
  FlushPending(dir, config);
}

int FlushPending(const fs::path& dir, const LeagueConfig& config) {
  int still_waiting = 0;
  const fs::path pending = LeagueFolder(dir, paths::kPending);
  for (const fs::directory_entry& folder : fs::directory_iterator(pending)) {
    const std::string key = folder.path().filename().string();
    const Member* member = MemberOfKey(config, key);
    if (!member || !folder.is_directory()) {  // no longer a member
      fs::remove_all(folder.path());
      continue;
    }
    for (const fs::directory_entry& packet : fs::directory_iterator(folder.path())) {
      const std::string name = packet.path().filename().string();
      if (name.starts_with(".")) continue;  // a writer's temporary
      const fs::path out = LeagueFolder(dir, paths::kOut) / key;
      fs::create_directories(out);
      const OutboundPlace place =
          OutboundFor(config.outbound, config.outbound_zone, member->address);
      if (HandOver(place, packet.path(), out / name) == Listed::kBusy) ++still_waiting;
    }
  }
  return still_waiting;
}

}  // namespace corvreel::league
