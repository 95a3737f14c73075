// Files written as one batch: each written whole beside its place, then all flushed, then all
// renamed into place, and each folder flushed once. A batch of many files in a few folders costs
// one flush per file and one per folder, and a power cut leaves every file either as it was or
// whole, never a part of one. Between the flush and the renames, a file's written bytes may be
// linked to other places (HardLink): the links share them and need no flush of their own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

namespace corvreel {

class FileBatch {
 public:
  FileBatch() = default;
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;
  // What was written but never renamed into place is removed.
  ~FileBatch();

  // Writes `content` under a hidden temporary name beside `path` (a file replaced keeps its
  // mode; a new one takes the umask's), not yet flushed. Returns its number in the batch.
  // Failures throw a Failure naming `device`, and the temporary is gone.
  std::size_t Write(const std::filesystem::path& path, std::string_view content,
                    const std::string& device);
  // Flushes every file written so far to the disk (each once).
  void FlushFiles();
  // The written bytes of file `index`, under their temporary name until Commit.
  const std::filesystem::path& Written(std::size_t index) const { return files_[index].temporary; }
  // File `index` is left out: its temporary removed, nothing put in place.
  void Drop(std::size_t index);
  // Flushes what is not flushed yet, renames each file into place, then flushes each folder
  // once. Failures throw a Failure naming the file's device; files renamed before it stay.
  void Commit();

 private:
  struct File {
    std::filesystem::path path, temporary;
    std::string device;
    int fd = -1;
    bool done = false;
  };
  std::vector<File> files_;
};

// Makes `link` a second name of the file `existing`; an old file of that name is replaced. Not
// flushed (FlushFolder, platform/atomic_file.h). Failures throw a Failure naming `device`.
void HardLink(const std::filesystem::path& existing, const std::filesystem::path& link,
              const std::string& device);

}  // namespace corvreel
