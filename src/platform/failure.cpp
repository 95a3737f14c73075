#include "platform/failure.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace corvreel {

int FailureCodeFromErrno(int error_number) {
  switch (error_number) {
    case ENOENT: return code::kFileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return code::kDiskFull;
    case EIO:
    case EPIPE:
    case ECONNRESET: return code::kDeviceIo;
    case EACCES:
    case EPERM:
    case EAGAIN:
    case EROFS: return code::kPermissionDenied;
    case ENOTDIR: return code::kPathNotFound;
    case ENAMETOOLONG:
    case EISDIR:
    case ELOOP:
    case EINVAL: return code::kBadFileNameOnly;
    case ENOMEM: return code::kOutOfMemory;
    case EBADF: return code::kBadFileName;
    case ENXIO:
    case ENODEV: return code::kDiskNotReady;
    case ETIMEDOUT: return code::kDeviceTimeout;
    default: return 0;
  }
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
