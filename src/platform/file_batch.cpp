/*
 * Writes each file of a batch under a hidden mkstemp name in its destination folder and keeps its
 * descriptor open in files_. FlushFiles fsyncs and closes the open descriptors. Commit renames
 * each entry that is not yet done over its path, then flushes each distinct parent folder once. A
 * closed entry has fd -1, and a renamed or dropped one has done true, so the destructor closes
 * only what is still open and unlinks only temporaries that were never renamed or dropped.
 */
#include "platform/file_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/files.h"

namespace corvreel {

namespace fs = std::filesystem;

FileBatch::~FileBatch() {
  for (File& file : files_) {
    if (file.fd >= 0) ::close(file.fd);
    if (!file.done) ::unlink(file.temporary.c_str());
  }
}

std::size_t FileBatch::Write(const fs::path& path, std::string_view content,
                             const std::string& device) {
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // For saves/a.dat the temporary is saves/.a.dat.XXXXXX; mkstemp rewrites the X's in this buffer,
  // and staying in the same folder keeps Commit's rename on one file system.
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) ThrowErrno(errno, device);
  // A file replaced keeps its permissions and group, as every replaced file of the game does.
  struct stat old_file {};
  const bool replacing = ::stat(path.c_str(), &old_file) == 0;
  // Only the group is copied, since uid -1 leaves the owner unchanged; a failed fchown is ignored.
  if (replacing) (void)::fchown(fd, static_cast<uid_t>(-1), old_file.st_gid);
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
  // st_mode.
  const mode_t mode = replacing ? (old_file.st_mode & 07777) : Umasked(kNewFileMode);
  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, content);
  if (error != 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    ThrowErrno(error, device);
  }
  // The descriptor stays open for FlushFiles, and done false marks a temporary the destructor
  // removes.
  files_.push_back({path, temporary, device, fd, false});
  return files_.size() - 1;
}

void FileBatch::FlushFiles() {
  for (File& file : files_) {
    // Skipped descriptors were closed by an earlier flush or by Drop, so each file is flushed
    // once.
    if (file.fd < 0) continue;
    int error = ::fsync(file.fd) == 0 ? 0 : errno;
    // A close error is kept only when fsync succeeded, so the first error is the one thrown.
    if (::close(file.fd) != 0 && error == 0) error = errno;
    file.fd = -1;
    if (error != 0) ThrowErrno(error, file.device);
  }
}

void FileBatch::Drop(std::size_t index) {
  File& file = files_[index];
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.done) ::unlink(file.temporary.c_str());
  // With done set, Commit skips this entry and the destructor leaves it alone.
  file.done = true;
}

void FileBatch::Commit() {
  FlushFiles();
  std::vector<std::pair<fs::path, std::string>> folders;
  for (File& file : files_) {
    if (file.done) continue;
    if (::rename(file.temporary.c_str(), file.path.c_str()) != 0) ThrowErrno(errno, file.device);
    file.done = true;
    const fs::path folder = file.path.parent_path();
    // Folders are compared by exact path, so ten files in one folder give one FlushFolder call,
    // using the device of the first file renamed there.
    if (std::none_of(folders.begin(), folders.end(),
                     [&](const auto& f) { return f.first == folder; }))
      folders.emplace_back(folder, file.device);
  }
  for (const auto& [folder, device] : folders) FlushFolder(folder, device);
}

void HardLink(const fs::path& existing, const fs::path& link, const std::string& device) {
  if (::link(existing.c_str(), link.c_str()) == 0) return;
  if (errno == EEXIST && ::unlink(link.c_str()) == 0 &&
      ::link(existing.c_str(), link.c_str()) == 0) {
    return;
  }
  ThrowFileErrno(errno, link, device);
}

}  // namespace corvreel
