#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {
namespace {
constexpr double kTimerHz = 1193180.0;  // the PC's programmable interval timer
}

LinuxSpeaker::LinuxSpeaker() = default;

// Finds the console's tone generator the first time a tune plays, not at start-up, where every
// millisecond keeps the caller from the first screen.
void LinuxSpeaker::Open() {
  if (tried_) return;
  tried_ = true;
  for (const char* device : {"/dev/console", "/dev/tty0"}) {
    const int fd = open(device, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    if (ioctl(fd, KIOCSOUND, 0) == 0) {
      fd_ = fd;
      return;
    }
    close(fd);
  }
}

LinuxSpeaker::~LinuxSpeaker() {
  Stop();
  if (fd_ >= 0) close(fd_);
}

void LinuxSpeaker::Stop() {
  cancel_ = true;
  if (player_.joinable()) player_.join();
  cancel_ = false;
}

void LinuxSpeaker::Play(const std::vector<Note>& notes) {
  Open();
  if (fd_ < 0) return;
  Stop();
  // The tune plays beside the game, as a background tune does on the PC speaker.
  player_ = std::thread([this, notes] {
    for (const Note& note : notes) {
      if (cancel_) break;
      const long divisor = note.hz > 0 ? static_cast<long>(kTimerHz / note.hz) : 0;
      ioctl(fd_, KIOCSOUND, divisor);
      std::this_thread::sleep_for(std::chrono::duration<double>(note.seconds));
    }
    ioctl(fd_, KIOCSOUND, 0);
  });
}

void LinuxSpeaker::Beep() {
  Play({{800.0, 0.25}});
}

}  // namespace corvreel::linux_platform
