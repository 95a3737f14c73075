#include "platform/linux/serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/failure.h"
#include "platform/linux/linux_platform.h"
#include "platform/whole_numbers.h"

namespace corvreel::linux_platform {
namespace {

using modem::kCarrierDetect;
using modem::kClearToSend;
using modem::kDataSetReady;
using modem::kRing;
constexpr int kLinesNeeded = kCarrierDetect | kDataSetReady | kClearToSend;

// Linux has no timed wait for a modem line, so a write that finds one down looks again at
// this interval until its time is up.
constexpr double kModemLookInterval = 0.05;

// The rate the PC opened 14400 and 28800 at, for a device that cannot run at them.
constexpr unsigned kFallbackSpeed = 19200;
constexpr double kHighestSpeed = 4000000;

}  // namespace

int ModemStatusByte(int linux_lines) {
  int status = 0;
  if (linux_lines & TIOCM_CD) status |= kCarrierDetect;
  if (linux_lines & TIOCM_RI) status |= kRing;
  if (linux_lines & TIOCM_DSR) status |= kDataSetReady;
  if (linux_lines & TIOCM_CTS) status |= kClearToSend;
  return status;
}

bool WaitForModemLines(Clock& clock, double seconds,
                       const std::function<std::optional<int>()>& lines) {
  const double deadline = clock.Monotonic() + seconds;
  for (;;) {
    const std::optional<int> status = lines();
    if (!status || (*status & kLinesNeeded) == kLinesNeeded) return true;
    const double now = clock.Monotonic();
    if (now >= deadline) return false;
    clock.SleepUntil(std::min(deadline, now + kModemLookInterval));
  }
}

SerialLink::SerialLink(std::string device, double speed, Clock& clock,
                       std::vector<std::string>& notes)
    : CallerLine(std::move(device)), clock_(clock) {
  const std::string& path = name();
  if (!(speed >= 1 && speed <= kHighestSpeed && speed == WholeBelow(speed))) {
    throw Failure(code::kBadFileNameOnly, path, path + ": no such speed");
  }
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    // A port that names no device is a bad name; the rest is the device's own failure.
    if (error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV) {
      throw Failure(code::kBadFileNameOnly, path, path + ": " + std::strerror(error));
    }
    ThrowErrno(error, path);
  }
  if (!isatty(fd_)) {
    close(fd_);
    fd_ = -1;
    throw Failure(code::kBadFileNameOnly, path, path + ": not a serial line");
  }
  int linux_lines = 0;
  has_modem_lines_ = ioctl(fd_, TIOCMGET, &linux_lines) == 0;
  const auto wanted = static_cast<unsigned>(speed);
  int error = SetSerialMode(fd_, wanted, has_modem_lines_);
  if (error == EINVAL && (wanted == 14400 || wanted == 28800)) {
    notes.push_back(path + " cannot run at " + std::to_string(wanted) + ": the line runs at " +
                    std::to_string(kFallbackSpeed) + ".");
    error = SetSerialMode(fd_, kFallbackSpeed, has_modem_lines_);
  }
  if (error != 0) {
    close(fd_);
    fd_ = -1;
    if (error == EINVAL) throw Failure(code::kBadFileNameOnly, path, path + ": no such speed");
    ThrowErrno(error, path);
  }
}

SerialLink::~SerialLink() {
  Close();
}

std::optional<std::string> SerialLink::ApplyPortSettings(int base_address, int irq) {
  if (base_address == 0 && irq == 0) return std::nullopt;
  const int error = SetSerialAddress(fd_, base_address, irq);
  if (error == 0) return std::nullopt;
  if (error == ENOTTY || error == EINVAL) return name() + " has no UART address or IRQ to set";
  if (error == EPERM || error == EACCES)
    return "no permission to set the address and IRQ of " + name();
  return name() + ": " + std::strerror(error);
}

std::optional<int> SerialLink::ModemLines() {
  if (!has_modem_lines_ || fd_ < 0) return std::nullopt;
  int linux_lines = 0;
  // A device that will not say this once is no hang-up: the carrier is judged at the next look.
  if (ioctl(fd_, TIOCMGET, &linux_lines) != 0) return std::nullopt;
  return ModemStatusByte(linux_lines);
}

void SerialLink::ThrowIfCarrierLost() {
  const std::optional<int> status = ModemLines();
  if (status && (*status & kCarrierDetect) == 0) Gone(GoneCause::kCarrierLost);
}

int SerialLink::OutputQueued() const {
  int queued = 0;
  return ioctl(fd_, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

void SerialLink::Failed(int error_number) {
  // The other end of the line gone (a pseudo-terminal's closed, a terminal hung up): nothing
  // comes back. Any other error is the device's own.
  if (error_number == EIO) Gone(GoneCause::kClosed);
  ThrowErrno(error_number, name());
}

ssize_t SerialLink::WriteSome(std::string_view bytes) {
  return write(fd_, bytes.data(), bytes.size());
}

ssize_t SerialLink::ReadSome(char* into, std::size_t n) {
  return read(fd_, into, n);
}

void SerialLink::BeforeWrite(double last_moment) {
  if (fd_ < 0) Gone(GoneCause::kHungUpByBbs);
  ThrowIfCarrierLost();
  double seconds = kModemWaitSeconds;
  if (last_moment > 0) seconds = std::clamp(last_moment - MonotonicNow(), 0.0, seconds);
  const bool up = WaitForModemLines(clock_, seconds, [this] {
    ThrowIfGone();
    ThrowIfCarrierLost();
    return ModemLines();
  });
  if (!up) throw Failure(code::kDeviceTimeout, name(), name() + ": the modem did not answer");
}

void SerialLink::WaitForRoom(double last_moment) {
  // Progress is the line's output draining. A modem's carrier says the caller's side is there:
  // such a caller is kept to the visit's last moment, as a TCP caller whose side answers. With
  // nothing to say so, output that stands still for the modem's wait is a caller who stopped
  // reading. The carrier is looked at each second meanwhile.
  double progress_at = MonotonicNow();
  int queued = OutputQueued();
  for (;;) {
    ThrowIfGone();
    // One look at the modem lines: a carrier down is the caller gone, one up his side there.
    const std::optional<int> lines = ModemLines();
    if (lines && (*lines & kCarrierDetect) == 0) Gone(GoneCause::kCarrierLost);
    const bool side_there = lines.has_value();
    const double now = MonotonicNow();
    const int queued_now = OutputQueued();
    if (queued_now >= 0 && queued >= 0 && queued_now < queued) progress_at = now;
    queued = queued_now;
    if (last_moment > 0 && now >= last_moment) Gone(GoneCause::kStoppedReading);
    const double stalled_at = progress_at + kModemWaitSeconds;
    if (!side_there && now >= stalled_at) Gone(GoneCause::kStoppedReading);
    double wake = now + kCarrierLookSeconds;
    if (!side_there) wake = std::min(wake, stalled_at);
    if (last_moment > 0) wake = std::min(wake, last_moment);
    pollfd ready{fd_, POLLOUT, 0};
    const int woke = poll(&ready, 1, static_cast<int>(std::ceil(std::max(wake - now, 0.0) * 1000)));
    if (woke < 0 && errno != EINTR) Failed(errno);
    if (woke <= 0) continue;
    if (const auto end = LineGoneCause(fd_, ready.revents)) Gone(*end);
    if (ready.revents & POLLOUT) return;
  }
}

bool SerialLink::Carrier() {
  if (fd_ < 0 || gone() || HangupReceived()) return false;
  const std::optional<int> status = ModemLines();
  return !status || (*status & kCarrierDetect) != 0;
}

int SerialLink::ModemStatus() {
  if (fd_ < 0 || gone()) return 0;
  const std::optional<int> status = ModemLines();
  if (!status) return Carrier() ? kLinesNeeded : kDataSetReady | kClearToSend;
  return *status;
}

void SerialLink::Close() {
  // HUPCL is clear, so closing leaves DTR raised and the caller connected for the BBS.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace corvreel::linux_platform
