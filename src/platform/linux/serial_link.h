// The caller on a serial line: a modem on a UART, or one end of a pseudo-terminal pair standing
// in for one. Opened raw, 8N1, at the caller's speed; the game itself watches the modem lines
// (clear-to-send, data-set-ready, carrier detect) before each write, and DTR stays raised when
// the line closes, so the caller goes back to the BBS still connected. Written through the one
// write loop of every caller's line (CallerLine). The caller is judged as on every other line:
// a carrier that drops is the caller gone ("carrier lost"), found within a second whether the
// door writes, pauses or waits for a key; output that does not drain is a caller who stopped
// reading, once 7 seconds pass on a line with no modem lines, and at the visit's last moment
// while a modem's carrier says the caller's side is there. Only a modem that leaves
// data-set-ready or clear-to-send down for 7 seconds with its carrier up is a device time-out
// (24), which the error trap retries. The line's other end gone (EIO, a hang-up from poll) is
// the caller gone, closed by the caller. The caller's XON and XOFF are keys like any other: the
// line's flow is the modem's clear-to-send, as the PC's port had it.
//
// This header stays free of <termios.h>: the speed code needs the kernel's own termios2.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/caller_line.h"

namespace corvreel::linux_platform {

// How long a write waits for the modem lines before it fails with a device time-out.
inline constexpr double kModemWaitSeconds = 7.0;

// Modem line bits as Linux reports them (TIOCM_CTS and so on) turned into the PC's modem status
// byte: bit 7 carrier detect, bit 6 ring, bit 5 data set ready, bit 4 clear to send.
int ModemStatusByte(int linux_lines);

// How often the carrier is looked at while the door waits on a line with modem lines.
inline constexpr double kCarrierLookSeconds = 1.0;

// Waits until clear-to-send, data-set-ready and carrier detect are all up or `seconds` have
// passed on `clock`; true when they are up. `lines` gives the PC's modem status byte, or nothing
// for a device without modem lines (a pseudo-terminal), which counts as always up.
bool WaitForModemLines(Clock& clock, double seconds,
                       const std::function<std::optional<int>()>& lines);

class SerialLink : public CallerLine {
 public:
  // Opens `device` at `speed` bits per second, or throws the Failure for the error trap. A rate
  // the device cannot run at is added to `notes` when the line falls back to 19200.
  SerialLink(std::string device, double speed, Clock& clock, std::vector<std::string>& notes);
  ~SerialLink() override;
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  bool Carrier() override;
  int ModemStatus() override;
  void Close() override;
  std::string Name() override { return "SERIAL"; }

  // Moves the UART to a non-standard address and interrupt line (0 keeps the device's own).
  // Returns why this could not be done, or nothing when it was done.
  std::optional<std::string> ApplyPortSettings(int base_address, int irq);

  int fd() const { return fd_; }
  int WatchFd() const override { return fd_; }
  // A line with modem lines is looked at each second while the door waits, for its carrier.
  double NextLookIn() override { return ModemLines() ? kCarrierLookSeconds : -1; }
  const std::string& device() const { return name(); }

 protected:
  ssize_t WriteSome(std::string_view bytes) override;
  ssize_t ReadSome(char* into, std::size_t n) override;
  void BeforeWrite(double last_moment) override;
  void WaitForRoom(double last_moment) override;
  [[noreturn]] void Failed(int error_number) override;
  void LookAtFarSide() override { ThrowIfCarrierLost(); }
  // The PC's modem status byte now; nothing for a line without modem lines, or when the device
  // would not say this time.
  virtual std::optional<int> ModemLines();

 private:
  // The caller gone, "carrier lost", when the modem says its carrier is down.
  void ThrowIfCarrierLost();
  // Bytes written and not yet sent by the line; negative when it will not say.
  int OutputQueued() const;

  Clock& clock_;
  int fd_ = -1;
  bool has_modem_lines_ = false;
};

// Termios settings through the kernel's termios2 (serial_termios.cpp); each returns 0 or the
// errno of the failing call.

// Raw, 8N1, receiver on, the kernel ignoring the modem lines (the game watches them), DTR kept
// on close, hardware flow control when asked, at `speed` bits per second.
int SetSerialMode(int fd, unsigned speed, bool hardware_flow);
// The speed the line runs at now, in bits per second; 0 when it cannot be read.
unsigned SerialSpeed(int fd);
// Whether the kernel keeps DTR raised when the line closes (HUPCL clear).
bool KeepsDtrOnClose(int fd);
// Moves the UART to another address and IRQ through Linux's serial configuration.
int SetSerialAddress(int fd, int base_address, int irq);

}  // namespace corvreel::linux_platform
