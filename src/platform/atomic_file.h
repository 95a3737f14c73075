// Files that are replaced whole: a crash, a kill, a full disk or the sysop's F2 at any moment
// leaves either the old file or the new one, never a part of either.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace corvreel {

// Replaces the file at `path` with `content`: the new file is written beside the old one under a
// hidden temporary name, flushed to disk, renamed over the old one, and the directory flushed.
// On any failure the old file stays as it was, the temporary file is removed, and a Failure
// naming `device` is thrown (a full disk is the game's disk-full failure).
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         const std::string& device);

// A file already replaced whole (written beside and renamed into place) whose flush to disk is
// still to come. Flush() flushes the file and its directory; one never flushed is written back
// by the system in its own time, and a power cut before then may lose it (never leave a part of
// it under its name).
class UnflushedFile {
 public:
  UnflushedFile() = default;
  UnflushedFile(UnflushedFile&& other) noexcept;
  UnflushedFile& operator=(UnflushedFile&& other) noexcept;
  ~UnflushedFile();

  // Flushes the file and its directory; a Failure naming the device when the disk refuses.
  // Does nothing the second time.
  void Flush();

 private:
  friend UnflushedFile ReplaceFileUnflushed(const std::filesystem::path&, std::string_view,
                                            const std::string&);
  int fd_ = -1;
  std::filesystem::path folder_;
  std::string device_;
};

// As WriteFileAtomically, but without waiting for the disk: the flushes are the returned file's
// Flush(), for a copy whose loss in a power cut costs nothing while its original is intact.
[[nodiscard]] UnflushedFile ReplaceFileUnflushed(const std::filesystem::path& path,
                                                 std::string_view content,
                                                 const std::string& device);

// Removes the hidden temporary files that replacing the files `names` (any letter case) in
// `folder` left behind when their writer was killed before its rename. Safe only where no
// writer of those files can be at work: under the lock that every writer of them takes.
// Returns how many were removed.
int RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                              std::initializer_list<std::string_view> names);

}  // namespace corvreel
