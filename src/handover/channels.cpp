#include "handover/channels.h"

#include <cstdint>
#include <string>
#include <vector>

#include "handover/config.h"
#include "platform/failure.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

// The UART addresses of the four standard ports.
struct StandardPort {
  std::string_view name;
  int high;
  int low;
};
constexpr StandardPort kStandardPorts[] = {
    {"COM1:", 0x03, 0xF8},
    {"COM2:", 0x02, 0xF8},
    {"COM3:", 0x03, 0xE8},
    {"COM4:", 0x02, 0xE8},
};

// The game names the configuration GAME.CFG here, whatever the file is called.
constexpr std::string_view kBadAddress[] = {
    "---------------Error in GAME.CFG File--------------------",
    "Incorrectly specified NON-STANDARD Port Address in .CFG File..",
    "NON-STANDARD Port must be 4 HEX Digits. i.e. 03F8, 02E8 etc..",
    "Terminating Program..",
};

constexpr std::string_view kLineOptions = ", N,8,1,CS7000,DS7000,CD7000,DT";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Opens the line and hands it to the door; settings the line could not take are told on the
// sysop's screen.
Link& OpenLine(Door& door, LinkOpener& opener, const LinkRequest& request) {
  std::vector<std::string> notes;
  Link& link = opener.Open(request, notes);
  door.AttachLink(&link);
  for (const std::string& note : notes) door.LocalLine(note);
  return link;
}

}  // namespace

int LeadingHexValue(std::string_view text) {
  int value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

std::string PortName(std::string_view comm_port) {
  std::string port(comm_port);
  if (!port.ends_with(':')) port += ':';
  return port;
}

PortFault JudgePort(std::string_view port, std::string_view port_address) {
  if (!port_address.empty() && port_address.size() != 4) return PortFault::kBadAddress;
  if (port.size() != 5) return PortFault::kBadName;
  return PortFault::kNone;
}

void OpenChannels(Door& door, LinkOpener& opener) {
  SessionState& s = door.s;
  int high = 0;
  int low = 0;
  s.CurrentFile = "CONS:";
  if (s.CommPort == "LOCAL") {
    door.AttachLink(nullptr);
    return;
  }

  if (s.Door32Type >= 0) {
    // A line the BBS handed over needs no port: the platform takes it as it is, and the
    // status line and the error log call it by what it turned out to be.
    LinkRequest request;
    request.speed = ReadNumber(s.PortSpeed);
    request.handed_over_type = s.Door32Type;
    request.handle = s.Door32Handle;
    request.port = s.CommPort;
    request.description = s.CommPort;
    s.CommPort = OpenLine(door, opener, request).Name();
    s.CurrentFile = s.CommPort;
    return;
  }

  const double irq = s.IrqSpec.empty() ? 0 : ReadNumber(s.IrqSpec);
  if (!s.IrqSpec.empty()) s.IrqSpec = ",IR" + s.IrqSpec;
  s.CommPort = PortName(s.CommPort);
  const bool address_given = !s.PortAddress.empty();
  const PortFault fault = JudgePort(s.CommPort, s.PortAddress);
  if (fault == PortFault::kBadAddress) {
    for (std::string_view line : kBadAddress) door.LocalLine(line);
    door.EndProgram(kStartRefused);
  }
  if (address_given) {
    high = LeadingHexValue(std::string_view(s.PortAddress).substr(0, 2));
    low = LeadingHexValue(std::string_view(s.PortAddress).substr(2, 2));
  }
  for (const StandardPort& port : kStandardPorts) {
    if (s.CommPort == port.name && !address_given) {
      high = port.high;
      low = port.low;
    }
  }
  const int base = 256 * high + low;
  // Addresses from 8000 up are kept by their bit pattern: the field is 16 bits wide.
  s.PortBase = static_cast<std::int16_t>(static_cast<std::uint16_t>(base));
  if (fault == PortFault::kBadName) {
    throw Failure(code::kBadPort, s.CommPort,
                  "the port name " + s.CommPort + " is not COM1: to COM4:");
  }

  // The two speeds that the PC's serial driver did not know were opened at 19200 and then set
  // in the UART; the description keeps that form, the line runs at the true speed.
  const bool set_in_uart = s.PortSpeed == "14400" || s.PortSpeed == "28800";
  const std::string speed_text = set_in_uart ? "19200" : s.PortSpeed;
  s.CurrentFile = s.CommPort + speed_text + std::string(kLineOptions) + s.IrqSpec;

  LinkRequest request;
  request.port = s.CommPort;
  request.speed = ReadNumber(s.PortSpeed);
  request.base_address = address_given ? base : 0;
  request.irq = static_cast<int>(irq);
  request.description = s.CurrentFile;
  OpenLine(door, opener, request);
}

}  // namespace corvreel
