#include "platform/linux/caller_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {

GoneCause CauseOfError(int error_number) {
  switch (error_number) {
    case ECONNRESET:
      return GoneCause::kReset;
    case EPIPE:
    case EIO:  // a terminal whose other side went
      return GoneCause::kClosed;
    case ETIMEDOUT:
      return GoneCause::kVanished;
    default:
      return GoneCause::kFailed;
  }
}

std::optional<LineGone> LineGoneCause(int fd, short revents) {
  if (revents & POLLNVAL) return LineGone{GoneCause::kFailed, EBADF};
  if (revents & POLLERR) {
    // A socket keeps the error that ended it; a terminal or a pipe says only that its other
    // side is gone.
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return LineGone{GoneCause::kClosed};
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) return LineGone{CauseOfError(error), error};
  }
  if (revents & (POLLHUP | POLLRDHUP | POLLERR)) return LineGone{GoneCause::kClosed};
  return std::nullopt;
}

void CallerLine::Gone(GoneCause cause, std::string_view words) {
  // Nothing comes back once the line is gone: the loss is final, and the error trap ends the
  // visit at once instead of retrying. The report's device names the cause.
  gone_ = cause;
  ThrowCallerGone(name_, cause, words);
}

void CallerLine::Gone(const LineGone& end) {
  Gone(end.cause, end.error_number != 0 ? std::strerror(end.error_number) : "");
}

void CallerLine::Failed(int error_number) {
  Gone(LineGone{CauseOfError(error_number), error_number});
}

void CallerLine::ThrowIfGone() {
  if (gone_) ThrowCallerGone(name_, *gone_);
  if (HangupReceived()) Gone(GoneCause::kHungUpByBbs);
}

void CallerLine::Write(std::string_view bytes) {
  std::size_t taken = 0;
  try {
    ThrowIfGone();
    const double last_moment = write_limit_seconds_ > 0 ? MonotonicNow() + write_limit_seconds_ : 0;
    BeforeWrite(last_moment);
    while (taken < bytes.size()) {
      const ssize_t done = WriteSome(bytes.substr(taken));
      if (done > 0) {
        taken += static_cast<std::size_t>(done);
        continue;
      }
      if (done < 0 && errno == EINTR) {
        ThrowIfGone();
        continue;
      }
      if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        ThrowIfGone();
        WaitForRoom(last_moment);
        continue;
      }
      Failed(done < 0 ? errno : EIO);
    }
  } catch (Failure& failure) {
    // As the whole-buffer writes of careful network programs: the caller of a failed write
    // learns how much went out, and a write made again sends only the rest.
    failure.bytes_taken = taken;
    throw;
  }
}

std::size_t CallerLine::Waiting() {
  ThrowIfGone();
  const int fd = WatchFd();
  int count = 0;
  if (ioctl(fd, FIONREAD, &count) == 0 && count > 0) return static_cast<std::size_t>(count);
  pollfd ready{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&ready, 1, 0) > 0) {
    if (const auto end = LineGoneCause(fd, ready.revents)) Gone(*end);
    // Readable: bytes that came since the count, or the end of the caller's data.
    if (ready.revents & POLLIN) {
      if (ioctl(fd, FIONREAD, &count) == 0 && count > 0) return static_cast<std::size_t>(count);
      Gone(GoneCause::kClosed);
    }
  }
  return 0;
}

std::string CallerLine::Read(std::size_t n) {
  ThrowIfGone();
  std::string bytes(n, '\0');
  for (;;) {
    const ssize_t got = ReadSome(bytes.data(), n);
    if (got > 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (got < 0 && errno == EINTR) {
      ThrowIfGone();
      continue;
    }
    // A wake-up with nothing to read is no hang-up.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
    // The end of the caller's bytes. A socket's close and half-close look the same from here
    // (its FIN): either way nothing more comes.
    if (got == 0) Gone(GoneCause::kClosed);
    Failed(errno);
  }
}

void CallerLine::Look(short revents, bool bytes_first) {
  ThrowIfGone();
  if (!bytes_first) {
    if (const auto end = LineGoneCause(WatchFd(), revents)) Gone(*end);
  }
  LookAtFarSide();
}

}  // namespace corvreel::linux_platform
