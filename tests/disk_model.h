// A model of the disk under a directory tree, for tests that cut the power: what a power cut
// keeps of what the program did there, by POSIX's rules and ext4's without `auto_da_alloc`.
//
// - A file's bytes reach the disk only by a flush of the file (fsync, fdatasync): a file never
//   flushed is empty after a cut, one written to since its last flush holds what it held then.
// - A name made, renamed or removed in a folder reaches the disk only by a flush of that folder;
//   until then the folder's changes survive a cut in the order they were made, any number of
//   them (each folder on its own: a rename between folders is a change in each).
//
// The test program stands in for rename, remove, unlink, mkdir, rmdir, fsync and fdatasync
// (disk_model.cpp; each passes the call on), so a watched run sees every such operation. Names
// made otherwise (a file opened with O_CREAT, mkstemp) are found by a look at the tree before each
// operation. A cut is taken before each operation and after the last: every state the disk may
// hold then (each folder's unflushed changes kept up to each point, at most kMaxStatesPerCut
// combinations) is a `CutState`.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvreel::testing {

// One state the disk may be left in by a cut: each ordinary file's path below the root (with '/')
// and its bytes. Folders are not listed; an empty one vanishes.
struct CutState {
  std::string before;  // the operation the cut came before ("the end" after the last)
  std::map<std::string, std::string> files;
};

inline constexpr std::size_t kMaxStatesPerCut = 64;

// Watches the tree under `root` from now until Stop() (or the end of the object); one at a time.
class DiskModel {
 public:
  explicit DiskModel(const std::filesystem::path& root);
  DiskModel(const DiskModel&) = delete;
  DiskModel& operator=(const DiskModel&) = delete;
  ~DiskModel();

  void Stop();
  // Every state a cut may leave, in the order of the operations.
  std::vector<CutState> Cuts() const;
  // How many operations were watched (each is one cut).
  std::size_t Operations() const;
  // What each ordinary file (by its path below the root) held at some moment of the run, as
  // looked at before each operation and at the end.
  std::map<std::string, std::set<std::string>> Held() const;
};

// Lays a cut's state out in `dir`, emptied first.
void LayOut(const CutState& state, const std::filesystem::path& dir);

// Called with the descriptor of every flush (fsync, fdatasync) the program makes, watched or not,
// before it is passed on; nothing when empty. For tests that look at the flushes themselves.
void ObserveFlushes(std::function<void(int fd)> observer);

}  // namespace corvreel::testing
