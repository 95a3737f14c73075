// The serial line's termios settings through the kernel's termios2, which takes any rate: that
// is how 14400 and 28800 are reached (the UART driver works out the divisor, 8 and 4 on a PC
// UART). termios2 clashes with the C library's <termios.h>, so this file keeps to the kernel's.
#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/linux/serial_link.h"

namespace corvreel::linux_platform {
namespace {

struct StandardRate {
  unsigned speed;
  unsigned code;
};
constexpr StandardRate kStandardRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// The speed code: a standard rate by its own code, any other as a free rate.
unsigned RateCode(unsigned speed) {
  for (const StandardRate& rate : kStandardRates) {
    if (rate.speed == speed) return rate.code;
  }
  return BOTHER;
}

}  // namespace

int SetSerialMode(int fd, unsigned speed, bool hardware_flow) {
  termios2 mode{};
  if (ioctl(fd, TCGETS2, &mode) != 0) return errno;
  mode.c_iflag = IGNBRK;
  mode.c_oflag = 0;
  mode.c_lflag = 0;
  const unsigned code = RateCode(speed);
  mode.c_cflag = CS8 | CREAD | CLOCAL | code | (code << IBSHIFT);
  if (hardware_flow) mode.c_cflag |= CRTSCTS;
  mode.c_ispeed = speed;
  mode.c_ospeed = speed;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (ioctl(fd, TCSETS2, &mode) != 0) return errno;
  // A driver that cannot run at the rate says so by writing back another one; a UART clock
  // that lands within 2% of it serves the caller as well.
  const double actual = SerialSpeed(fd);
  if (actual < speed * 0.98 || actual > speed * 1.02) return EINVAL;
  return 0;
}

unsigned SerialSpeed(int fd) {
  termios2 mode{};
  if (ioctl(fd, TCGETS2, &mode) != 0) return 0;
  return mode.c_ospeed;
}

bool KeepsDtrOnClose(int fd) {
  termios2 mode{};
  return ioctl(fd, TCGETS2, &mode) == 0 && (mode.c_cflag & HUPCL) == 0;
}

int SetSerialAddress(int fd, int base_address, int irq) {
  serial_struct settings{};
  if (ioctl(fd, TIOCGSERIAL, &settings) != 0) return errno;
  if (base_address != 0) settings.port = static_cast<unsigned>(base_address);
  if (irq != 0) settings.irq = irq;
  if (ioctl(fd, TIOCSSERIAL, &settings) != 0) return errno;
  return 0;
}

}  // namespace corvreel::linux_platform
