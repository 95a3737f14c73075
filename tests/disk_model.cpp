#include "disk_model.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace corvreel::testing {
namespace {

namespace fs = std::filesystem;

// A file or folder as the model knows it: an inode number the system may give again once the
// file is gone is a new node then.
using NodeId = long;

// One change to a folder's names not yet on the disk: `name` now stands for `node`, or is gone.
struct Change {
  std::string name;
  NodeId node = 0;
  bool gone = false;
};

struct Folder {
  std::map<std::string, NodeId> durable;  // the names as the disk holds them
  std::vector<Change> pending;            // made since, in order
};

struct Node {
  bool folder = false;
  std::string flushed;  // a file's bytes as its last flush left them on the disk
};

struct Disk {
  NodeId root = 0;
  std::map<NodeId, Folder> folders;
  std::map<NodeId, Node> nodes;
};

struct Cut {
  std::string before;
  Disk disk;
};

struct Watch {
  fs::path root;
  bool active = true;
  Disk disk;
  std::vector<Cut> cuts;
  std::map<ino_t, NodeId> live;  // the node each inode number in use stands for
  NodeId next = 1;
  std::map<std::string, std::set<std::string>> held;  // what each path held at some look
};

std::optional<Watch> watch;
bool inside = false;  // the model's own work: the calls it makes are not watched
std::function<void(int)> flush_observer;

std::map<std::string, NodeId> Names(const Folder& folder, std::size_t kept) {
  std::map<std::string, NodeId> names = folder.durable;
  for (std::size_t i = 0; i < kept && i < folder.pending.size(); ++i) {
    const Change& change = folder.pending[i];
    if (change.gone) {
      names.erase(change.name);
    } else {
      names[change.name] = change.node;
    }
  }
  return names;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The ordinary files and folders of a real folder, by name.
std::map<std::string, std::pair<ino_t, bool>> RealNames(const fs::path& folder) {
  std::map<std::string, std::pair<ino_t, bool>> names;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat about {};
    if (::lstat((folder / name).c_str(), &about) != 0) continue;
    if (S_ISREG(about.st_mode) || S_ISDIR(about.st_mode)) {
      names[name] = {about.st_ino, S_ISDIR(about.st_mode)};
    }
  }
  ::closedir(listing);
  return names;
}

// The node a path stands for now (0 when nothing is there).
NodeId NodeOf(const fs::path& path);

// Forgets the inode number of the file at `path` when removing its name ends it, so that a
// file given the same number later is a new node.
void Ending(const fs::path& path);

// Brings the model's names up to the real tree's: what was made or removed unseen counts as a
// change made just now. At the start (`durable`) the whole tree is taken as on the disk.
void LookAtTree(Disk& disk, const fs::path& path, bool durable) {
  const NodeId self = NodeOf(path);
  Folder& folder = disk.folders[self];
  disk.nodes[self].folder = true;
  const auto real = RealNames(path);
  const auto seen = Names(folder, folder.pending.size());
  for (const auto& [name, node] : seen) {
    if (!real.contains(name)) folder.pending.push_back({name, 0, true});
  }
  for (const auto& [name, about] : real) {
    const bool is_folder = about.second;
    const NodeId node = NodeOf(path / name);
    if (!is_folder && !durable) {
      watch->held[(path / name).lexically_relative(watch->root).string()].insert(
          Bytes(path / name));
    }
    if (!disk.nodes.contains(node)) {
      disk.nodes[node].folder = is_folder;
      if (durable && !is_folder) disk.nodes[node].flushed = Bytes(path / name);
    }
    const auto was = seen.find(name);
    if (was == seen.end() || was->second != node) {
      if (durable) {
        folder.durable[name] = node;
      } else {
        folder.pending.push_back({name, node, false});
      }
    }
    if (is_folder) LookAtTree(disk, path / name, durable);
  }
}

NodeId NodeOf(const fs::path& path) {
  struct stat about {};
  if (::lstat(path.c_str(), &about) != 0) return 0;
  const auto [at, made] = watch->live.try_emplace(about.st_ino, watch->next);
  if (made) ++watch->next;
  return at->second;
}

void Ending(const fs::path& path) {
  struct stat about {};
  if (::lstat(path.c_str(), &about) != 0) return;
  if (S_ISDIR(about.st_mode) || about.st_nlink <= 1) watch->live.erase(about.st_ino);
}

// The path as seen from the root ("" when not below it).
std::optional<fs::path> Watched(const char* path) {
  if (!watch || !watch->active || inside || path == nullptr) return std::nullopt;
  std::error_code error;
  const fs::path full = fs::absolute(path, error);
  if (error) return std::nullopt;
  const fs::path folder = fs::weakly_canonical(full.parent_path(), error);
  if (error) return std::nullopt;
  const fs::path whole = folder / full.filename();
  const std::string root = watch->root.string() + "/";
  if (!(whole.string() + "/").starts_with(root)) return std::nullopt;
  return whole;
}

// A cut before the operation `what`, the tree looked at first.
void CutBefore(const std::string& what) {
  LookAtTree(watch->disk, watch->root, false);
  watch->cuts.push_back({what, watch->disk});
}

std::string Relative(const fs::path& path) {
  return path.lexically_relative(watch->root).string();
}

void Forget(const fs::path& path) {
  if (const NodeId node = NodeOf(path); node != 0) {
    watch->disk.folders[NodeOf(path.parent_path())].pending.push_back(
        {path.filename().string(), 0, true});
  }
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The calls passed on once the model has seen them.
struct Inside {
  Inside() { inside = true; }
  ~Inside() { inside = false; }
};

void Flushing(int fd) {
  if (flush_observer) flush_observer(fd);
  if (!watch || !watch->active || inside) return;
  const Inside guard;
  std::error_code error;
  const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (error) return;
  const std::string root = watch->root.string();
  if (path != watch->root && !path.string().starts_with(root + "/")) return;
  CutBefore("flush " + (path == watch->root ? std::string(".") : Relative(path)));
  struct stat about {};
  if (::fstat(fd, &about) != 0) return;
  const auto known = watch->live.find(about.st_ino);
  if (known == watch->live.end()) return;
  if (S_ISDIR(about.st_mode)) {
    Folder& folder = watch->disk.folders[known->second];
    folder.durable = Names(folder, folder.pending.size());
    folder.pending.clear();
  } else {
    watch->disk.nodes[known->second].flushed = Bytes("/proc/self/fd/" + std::to_string(fd));
  }
}

void Lay(const Disk& disk, NodeId self, const fs::path& at,
         const std::map<NodeId, std::size_t>& kept, std::map<std::string, std::string>& files,
         const fs::path& relative) {
  const auto folder = disk.folders.find(self);
  if (folder == disk.folders.end()) return;
  const auto count = kept.find(self);
  for (const auto& [name, node] : Names(folder->second, count == kept.end() ? 0 : count->second)) {
    const auto about = disk.nodes.find(node);
    if (about == disk.nodes.end()) continue;
    if (about->second.folder) {
      Lay(disk, node, at / name, kept, files, relative / name);
    } else {
      files[(relative / name).string()] = about->second.flushed;
    }
  }
}

void AddStates(const Cut& cut, std::vector<CutState>& states) {
  std::vector<std::pair<NodeId, std::size_t>> open;  // folders with changes not on the disk
  std::size_t combinations = 1;
  for (const auto& [self, folder] : cut.disk.folders) {
    if (folder.pending.empty()) continue;
    open.emplace_back(self, folder.pending.size());
    combinations = std::min(combinations * (folder.pending.size() + 1), kMaxStatesPerCut + 1);
  }
  std::vector<std::map<NodeId, std::size_t>> choices;
  if (combinations <= kMaxStatesPerCut) {
    choices.emplace_back();
    for (const auto& [self, size] : open) {
      std::vector<std::map<NodeId, std::size_t>> wider;
      for (const auto& choice : choices) {
        for (std::size_t kept = 0; kept <= size; ++kept) {
          auto one = choice;
          one[self] = kept;
          wider.push_back(std::move(one));
        }
      }
      choices = std::move(wider);
    }
  } else {
    // Too many: every folder's changes kept up to each point with the others' kept none or all.
    for (const bool others_all : {false, true}) {
      for (const auto& [self, size] : open) {
        for (std::size_t kept = 0; kept <= size; ++kept) {
          std::map<NodeId, std::size_t> one;
          for (const auto& [other, other_size] : open) one[other] = others_all ? other_size : 0;
          one[self] = kept;
          choices.push_back(std::move(one));
        }
      }
    }
  }
  for (const auto& choice : choices) {
    CutState state{cut.before, {}};
    Lay(cut.disk, cut.disk.root, "", choice, state.files, "");
    states.push_back(std::move(state));
  }
}

}  // namespace

DiskModel::DiskModel(const fs::path& root) {
  const Inside guard;
  watch.emplace();
  watch->root = fs::canonical(root);
  watch->disk.root = NodeOf(watch->root);
  LookAtTree(watch->disk, watch->root, true);
}

DiskModel::~DiskModel() {
  Stop();
  watch.reset();
}

void DiskModel::Stop() {
  if (!watch || !watch->active) return;
  const Inside guard;
  CutBefore("the end");
  watch->active = false;
}

std::vector<CutState> DiskModel::Cuts() const {
  std::vector<CutState> states;
  if (!watch) return states;
  for (const Cut& cut : watch->cuts) AddStates(cut, states);
  return states;
}

std::size_t DiskModel::Operations() const {
  return watch ? watch->cuts.size() : 0;
}

std::map<std::string, std::set<std::string>> DiskModel::Held() const {
  return watch ? watch->held : std::map<std::string, std::set<std::string>>{};
}

void LayOut(const CutState& state, const fs::path& dir) {
  const Inside guard;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& [name, bytes] : state.files) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
}

void ObserveFlushes(std::function<void(int fd)> observer) {
  flush_observer = std::move(observer);
}

}  // namespace corvreel::testing

using corvreel::testing::Watched;

extern "C" int rename(const char* from, const char* to) noexcept {
  const auto real = corvreel::testing::Real<int (*)(const char*, const char*)>("rename");
  const auto source = Watched(from);
  const auto target = Watched(to);
  if (source || target) {
    const corvreel::testing::Inside guard;
    namespace t = corvreel::testing;
    t::CutBefore("rename " + (source ? t::Relative(*source) : std::string(from)) + " to " +
                 (target ? t::Relative(*target) : std::string(to)));
    const t::NodeId node = t::NodeOf(from);
    if (node != 0) {
      if (source) t::Forget(*source);
      if (target) {
        t::Ending(*target);
        t::watch->disk.folders[t::NodeOf(target->parent_path())].pending.push_back(
            {target->filename().string(), node, false});
      }
    }
  }
  return real(from, to);
}

namespace {

// A removal of a name (a file's or an empty folder's) through `real`.
int Removing(const char* path, const char* what, int (*real)(const char*)) {
  if (const auto watched = Watched(path)) {
    const corvreel::testing::Inside guard;
    namespace t = corvreel::testing;
    t::CutBefore(std::string(what) + " " + t::Relative(*watched));
    t::Forget(*watched);
    t::Ending(*watched);
  }
  return real(path);
}

}  // namespace

extern "C" int remove(const char* path) noexcept {
  return Removing(path, "remove", corvreel::testing::Real<int (*)(const char*)>("remove"));
}

extern "C" int unlink(const char* path) noexcept {
  return Removing(path, "unlink", corvreel::testing::Real<int (*)(const char*)>("unlink"));
}

extern "C" int rmdir(const char* path) noexcept {
  return Removing(path, "rmdir", corvreel::testing::Real<int (*)(const char*)>("rmdir"));
}

extern "C" int mkdir(const char* path, mode_t mode) noexcept {
  const auto real = corvreel::testing::Real<int (*)(const char*, mode_t)>("mkdir");
  if (const auto watched = Watched(path)) {
    const corvreel::testing::Inside guard;
    corvreel::testing::CutBefore("mkdir " + corvreel::testing::Relative(*watched));
  }
  return real(path, mode);
}

extern "C" int fsync(int fd) {
  corvreel::testing::Flushing(fd);
  return corvreel::testing::Real<int (*)(int)>("fsync")(fd);
}

extern "C" int fdatasync(int fd) {
  corvreel::testing::Flushing(fd);
  return corvreel::testing::Real<int (*)(int)>("fdatasync")(fd);
}
