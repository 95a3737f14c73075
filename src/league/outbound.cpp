#include "league/outbound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "league/league_files.h"
#include "platform/atomic_file.h"
#include "platform/failure.h"

namespace corvreel::league {
namespace {

namespace fs = std::filesystem;

// The .bsy made by this process; removed when this goes.
class Busy {
 public:
  explicit Busy(fs::path path) : path_(std::move(path)) {}
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  ~Busy() { ::unlink(path_.c_str()); }

 private:
  fs::path path_;
};

void WriteAllOrThrow(int fd, std::string_view bytes, const std::string& device) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      const int error = done < 0 ? errno : EIO;
      ::close(fd);
      ThrowErrno(error, device);
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

// Whether the file at `fd` ends without a line end (a line must not be glued onto it).
bool EndsMidLine(int fd) {
  struct stat about {};
  if (::fstat(fd, &about) != 0 || about.st_size == 0) return false;
  char last = '\n';
  return ::pread(fd, &last, 1, about.st_size - 1) == 1 && last != '\n';
}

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
  const int lock = ::open(bsy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (lock < 0) {
    if (errno == EEXIST) return Listed::kBusy;
    ThrowFileErrno(errno, bsy, bsy.filename().string());
  }
  Busy busy(bsy);
  const std::string pid = std::to_string(::getpid()) + "\n";
  WriteAllOrThrow(lock, pid, bsy.filename().string());
  ::close(lock);

  // Moved first: once listed, the mailer may send and delete it at any moment.
  fs::rename(waiting, sent);
  try {
    const fs::path flo = place.Flo();
    const std::string device = flo.filename().string();
    const int fd = ::open(flo.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) ThrowFileErrno(errno, flo, device);
    std::string line = EndsMidLine(fd) ? "\n" : "";
    line += "^" + fs::absolute(sent).lexically_normal().string() + "\n";
    WriteAllOrThrow(fd, line, device);
    if (::fsync(fd) != 0 || ::close(fd) != 0) ThrowErrno(errno, device);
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
