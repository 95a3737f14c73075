#include "platform/failure.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <system_error>

namespace corvreel {

namespace {

struct ErrnoRow {
  int failure_code;
  std::initializer_list<int> error_numbers;
};

const ErrnoRow kErrnoCodes[] = {
    {code::kFileNotFound, {ENOENT}},
    {code::kDiskFull, {ENOSPC, EDQUOT}},
    {code::kFileTooLarge, {EFBIG}},
    {code::kDeviceIo, {EIO, EPIPE, ECONNRESET}},
    // Permissions: the directory, file or device is not the BBS user's to read or write.
    {code::kAccessDenied, {EACCES, EPERM, EROFS, ETXTBSY}},
    {code::kPermissionDenied, {EAGAIN, EBUSY}},
    {code::kPathNotFound, {ENOTDIR}},
    {code::kBadFileNameOnly, {ENAMETOOLONG, EISDIR, ELOOP, EINVAL}},
    {code::kOutOfMemory, {ENOMEM}},
    {code::kBadFileName, {EBADF}},
    {code::kDiskNotReady, {ENXIO, ENODEV, ENOMEDIUM}},
    {code::kDeviceTimeout, {ETIMEDOUT}},
    {code::kTooManyFiles, {EMFILE, ENFILE}},
    // A network share: its handle went stale, or its server or the network went away.
    {code::kDeviceUnavailable,
     {ESTALE, ENOTCONN, EHOSTDOWN, EHOSTUNREACH, ENETDOWN, ENETUNREACH, ENETRESET, ECONNABORTED,
      ECONNREFUSED, EREMOTEIO, ENOLINK, ECOMM}},
    // No lock service: a network share without one, or a file system that has none.
    {code::kNoLocking, {ENOLCK, ENOSYS, EOPNOTSUPP}},
    {code::kDiskMediaError, {EUCLEAN, EBADMSG, EILSEQ}},
};

}  // namespace

int FailureCodeFromErrno(int error_number) {
  for (const ErrnoRow& row : kErrnoCodes) {
    for (const int listed : row.error_numbers) {
      if (listed == error_number) return row.failure_code;
    }
  }
  return code::kDiskNotReady;
}

void ThrowErrno(int error_number, const std::string& device, std::source_location where) {
  throw Failure(FailureCodeFromErrno(error_number), device,
                device + ": " + std::strerror(error_number), where);
}

void ThrowFileErrno(int error_number, const std::filesystem::path& path, const std::string& device,
                    std::source_location where) {
  std::error_code ignored;
  const std::filesystem::path folder = path.parent_path();
  const bool folder_missing = !folder.empty() && !std::filesystem::is_directory(folder, ignored);
  if (error_number == ENOENT && folder_missing) {
    throw Failure(code::kPathNotFound, device, device + ": no such directory", where);
  }
  ThrowErrno(error_number, device, where);
}

}  // namespace corvreel
