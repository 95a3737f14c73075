// Files that are replaced whole: a crash, a kill, a full disk or the sysop's F2 at any moment
// leaves either the old file or the new one, never a part of either.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace corvreel {

// Replaces the file at `path` with `content`: the new file is written beside the old one under a
// hidden temporary name, flushed to disk, renamed over the old one, and the directory flushed.
// On any failure the old file stays as it was, the temporary file is removed, and a Failure
// naming `device` is thrown (a full disk is the game's disk-full failure).
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         const std::string& device);

// A file written whole beside its place under a hidden temporary name and flushed to disk, not
// yet in place: the flushes of its data done before a lock is taken, the rename under it.
// Install() renames it into place; FlushFolder() then flushes its directory, so that the rename
// survives a power cut. One never installed is removed when this goes.
class PreparedFile {
 public:
  // Throws a Failure naming `device` when it cannot be written whole (nothing is left behind).
  PreparedFile(const std::filesystem::path& path, std::string_view content,
               const std::string& device);
  PreparedFile(const PreparedFile&) = delete;
  PreparedFile& operator=(const PreparedFile&) = delete;
  ~PreparedFile();

  // Renames the file into place; a Failure naming the device when the rename fails.
  void Install();
  // Flushes the folder of an installed file; does nothing for one never installed.
  void FlushFolder();

 private:
  std::filesystem::path path_;
  std::string temporary_;
  std::string device_;
  bool installed_ = false;
};

// Flushes a directory, so that the names made, renamed or removed in it survive a power cut; a
// Failure naming `device` when the disk refuses.
void FlushFolder(const std::filesystem::path& folder, const std::string& device);
// As FlushFolder, for a caller that must not throw: the errno, or 0.
int FlushFolderError(const std::filesystem::path& folder);

// Renames `from` (whose data is already flushed) to `to` and flushes the folder of each (the
// target's first), so that after a power cut the file stands under one name or the other, never
// under neither. Throws a Failure naming `device`; a failed rename leaves `from` in place.
void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::string& device);

// Makes the folder `path` and any folder above it that is missing, each with the folder it was
// made in flushed, so that the folder and what is later flushed into it survive a power cut.
// Throws a Failure naming `device`.
void MakeFolders(const std::filesystem::path& path, const std::string& device);

// Removes `path` when it is there and flushes its folder, so that it does not come back after a
// power cut. Returns the error, or an empty one; never throws.
std::error_code RemoveDurably(const std::filesystem::path& path);

// Removes the hidden temporary files that replacing the files `names` (any letter case) in
// `folder` left behind when their writer was killed before its rename. Safe only where no
// writer of those files can be at work: under the lock that every writer of them takes. With
// `older_than` seconds, only those last written longer ago than that: for a file whose writer
// prepares it without the lock. Returns how many were removed.
int RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                              std::initializer_list<std::string_view> names, int older_than = 0);

}  // namespace corvreel
