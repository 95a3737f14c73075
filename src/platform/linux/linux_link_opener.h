// The caller's line on Linux. Each port name stands for a device: CORVREEL_COM1 to
// CORVREEL_COM4 in the environment name it (/dev/ttyS0 to /dev/ttyS3 when unset), and the value
// "stdio" puts the caller on the door's standard input and output, as BBS packages run native
// doors. Then the sysop's console goes to the device or file that CORVREEL_CONSOLE names, or
// nowhere, and there is no local keyboard.
//
// A line handed over in DOOR32.SYS needs no port setting: a socket (type 2) is the caller's
// connection, a terminal (type 1) a serial line, and anything else (type 0, no handle, a handle
// that is not open) means the caller is on standard input and output; so does CORVREEL_LINE=stdio
// whatever the drop file says. With the caller on a socket, standard input and output are left
// alone: the sysop's screen and keys come from CORVREEL_CONSOLE only. CORVREEL_TELNET=on|off
// says whether the door speaks telnet on the line: on by default for a socket, except under
// Synchronet (SBBSNODE set), whose socket carries no telnet; off by default elsewhere.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/link_opener.h"
#include "platform/linux/linux_platform.h"
#include "platform/settings.h"

namespace corvreel::linux_platform {

// The value that puts the caller on standard I/O.
inline constexpr std::string_view kStdioDevice = settings::kStdio;

// The device a port name stands for, or empty for a name that is not COM1: to COM4:.
std::string PortDevice(std::string_view port);

// True when CORVREEL_LINE=stdio puts the caller on standard I/O whatever the drop file says.
bool StandardIoForced();

// What a line handed over in DOOR32.SYS is, from its type and handle.
enum class HandedOverLine { kStandardIo, kSocket, kTerminal };
HandedOverLine ClassifyHandedOver(int type, long handle);

// Whether the door speaks telnet on a line, CORVREEL_TELNET (on or off, any letter case)
// deciding over the line's default.
bool TelnetWanted(bool by_default);

class LinuxLinkOpener : public LinkOpener {
 public:
  // The platform pieces that follow the caller's line: the waiter watches the line, and a
  // caller on standard I/O takes the console's and the keyboard's places. `in_fd` and `out_fd`
  // are the door's standard input and output.
  LinuxLinkOpener(Clock& clock, LinuxWaiter& waiter, LinuxKeyboard& keyboard, LinuxConsole& console,
                  int in_fd = 0, int out_fd = 1);
  ~LinuxLinkOpener() override;
  LinuxLinkOpener(const LinuxLinkOpener&) = delete;
  LinuxLinkOpener& operator=(const LinuxLinkOpener&) = delete;

  Link& Open(const LinkRequest& request, std::vector<std::string>& notes) override;

  // Standard input and output are the caller's, or may be: the sysop's screen moves to
  // CORVREEL_CONSOLE (or nowhere), and the keyboard is that terminal's or none. Done once; main
  // calls it before start-up when it knows the caller is on standard I/O, so that no message for
  // the sysop reaches the caller.
  void MoveSysopOffStandardIo();

 private:
  Link& OpenStdio();
  Link& OpenHandedOver(const LinkRequest& request, std::vector<std::string>& notes);

  Clock& clock_;
  LinuxWaiter& waiter_;
  LinuxKeyboard& keyboard_;
  LinuxConsole& console_;
  int in_fd_;
  int out_fd_;
  int console_fd_ = -1;
  bool console_moved_ = false;
  std::optional<RawMode> raw_in_;
  std::optional<RawMode> raw_out_;
  std::optional<RawMode> raw_console_;  // the sysop's terminal that CORVREEL_CONSOLE names
  std::unique_ptr<Link> link_;
};

}  // namespace corvreel::linux_platform
