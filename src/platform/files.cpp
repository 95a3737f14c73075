/*
 * Finds game files by name, ignoring letter case in the last part of the name. It uses
 * std::filesystem with error codes, so an unreadable folder ends a search instead of throwing.
 * FindFile and NotAnOrdinaryFile split a name into a folder and a last part the same way.
 * ThrowFileNotFound relies on NotAnOrdinaryFile to choose between a Failure naming what stands
 * there and an errno-based missing-file Failure. WriteAll loops over partial writes; ReadFileHead
 * reads in fixed blocks up to a byte bound, and ReadWholeFile passes npos for no bound.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/ascii_case.h"
#include "platform/failure.h"

namespace corvreel {
namespace {}  // namespace

std::optional<std::filesystem::path> FindFile(const std::filesystem::path& dir,
                                              std::string_view name) {
  namespace fs = std::filesystem;
  // An empty name would name dir itself, so it finds nothing.
  if (name.empty()) return std::nullopt;
  const fs::path wanted = dir / fs::path(std::string(name));
  // For name "data/FIRST.IMG" under dir "g", the folder is g/data and last is FIRST.IMG; only last
  // is compared without case, and the folder part must match exactly.
  const fs::path folder = wanted.parent_path().empty() ? fs::path(".") : wanted.parent_path();
  const std::string last = wanted.filename().string();
  std::error_code error;
  // Trying the exact name first makes it win over case variants and avoids listing the folder.
  if (fs::is_regular_file(wanted, error)) return wanted;
  // The loop ends on the first iteration error, and since error is shared, a failed
  // is_regular_file on an entry ends it too; a matching entry that is no regular file is passed
  // over.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (SameIgnoringCase(it->path().filename().string(), last) &&
        fs::is_regular_file(it->path(), error)) {
      return it->path();
    }
  }
  return std::nullopt;
}

namespace {

// What the thing at `path` is when it is no ordinary file; empty for a file or nothing there.
std::string WhatItIs(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // fs::status follows links, so a link to a directory reports a directory; a missing path or an
  // error falls to the empty default.
  const fs::file_status status = fs::status(path, error);
  switch (status.type()) {
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::fifo:
      return "a named pipe";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return {};
  }
}

}  // namespace

std::string NotAnOrdinaryFile(const std::filesystem::path& dir, std::string_view name) {
  namespace fs = std::filesystem;
  const fs::path wanted = dir / fs::path(std::string(name));
  const fs::path folder = wanted.parent_path().empty() ? fs::path(".") : wanted.parent_path();
  const std::string last = wanted.filename().string();
  std::error_code error;
  // The exact name is checked first; the listing runs only while nothing is found and stops at the
  // first case-insensitive match that is no ordinary file.
  std::string what = WhatItIs(wanted);
  for (fs::directory_iterator it(folder, error), end; what.empty() && !error && it != end;
       it.increment(error)) {
    if (SameIgnoringCase(it->path().filename().string(), last)) what = WhatItIs(it->path());
  }
  return what;
}

void ThrowFileNotFound(const std::filesystem::path& dir, std::string_view name,
                       std::source_location where) {
  // A name standing for a directory throws kBadFileNameOnly with text such as "X: not an ordinary
  // file but a directory"; otherwise ENOENT is reported for the joined path.
  if (const std::string what = NotAnOrdinaryFile(dir, name); !what.empty()) {
    throw Failure(code::kBadFileNameOnly, std::string(name),
                  std::string(name) + ": not an ordinary file but " + what, where);
  }
  ThrowFileErrno(ENOENT, dir / std::filesystem::path(std::string(name)), std::string(name), where);
}

int AccessError(const std::filesystem::path& path, Access access) {
  // A directory is entered and listed as well as read; writing into it means adding files.
  std::error_code error;
  const bool folder = std::filesystem::is_directory(path, error);
  // A directory asked for kReadWrite needs R_OK|W_OK|X_OK; AT_EACCESS checks with the effective
  // user and group IDs rather than the real ones.
  int mode = R_OK | (access == Access::kReadWrite ? W_OK : 0) | (folder ? X_OK : 0);
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    // A write that takes nothing and reports no error is turned into EIO rather than retried.
    if (done == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

std::string ReadWholeFile(const std::filesystem::path& path, const std::string& device) {
  return ReadFileHead(path, device, std::string::npos);
}

std::string ReadFileHead(const std::filesystem::path& path, const std::string& device,
                         std::size_t most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileErrno(errno, path, device);
  std::string content;
  char block[8192];
  while (content.size() < most) {
    // Each read asks for at most the block size or what remains of most, so content never grows
    // past most; with npos only the block size bounds a read.
    const ssize_t got = ::read(fd, block, std::min(sizeof block, most - content.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // errno is saved before close, which can overwrite it.
      const int error = errno;
      ::close(fd);
      ThrowErrno(error, device);
    }
    if (got == 0) break;
    content.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

}  // namespace corvreel
