#include "platform/failure.h"

#include <cerrno>
#include <cstring>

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
    case EINVAL: return code::kBadFileNameOnly;
    case EBADF: return code::kBadFileName;
    case ENXIO:
    case ENODEV: return code::kDiskNotReady;
    case ETIMEDOUT: return code::kDeviceTimeout;
    default: return 0;
  }
}

void ThrowErrno(int error_number, const std::string& device) {
  throw Failure(FailureCodeFromErrno(error_number), device,
                device + ": " + std::strerror(error_number));
}

}  // namespace corvreel
