// Opening the caller's line: the game names a port and a speed, or passes on the line the BBS
// handed over, and the platform finds the line. On Linux a port is a serial device or the
// door's standard input and output, and a handed-over line a socket or a terminal; the tests
// hand out a fake line.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvreel {

// What the game asks for when it opens the caller's line.
struct LinkRequest {
  std::string port;         // the port name, five characters such as "COM2:"
  double speed = 0;         // bits per second, the true rate (14400 and 28800 included)
  int base_address = 0;     // a non-standard UART address from the configuration; 0 for none
  int irq = 0;              // a non-standard interrupt line 2..15; 0 for the port's own
  std::string description;  // the port's open description, for failure reports
  // A line the BBS handed over in DOOR32.SYS: its type (0 local, 1 serial, 2 telnet) and the
  // descriptor. Type -1 for a port named by DOOR.SYS or DORINFOx.DEF.
  int handed_over_type = -1;
  long handle = 0;
};

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // Opens the line, or throws the Failure that the error trap reports. Settings the platform
  // could not apply (an address or IRQ it may not change) are added to `notes`, one line each,
  // for the sysop's screen; the visit goes on without them. The opener keeps the line open
  // until the opener itself goes, so that the error trap can still ask it about the carrier.
  virtual Link& Open(const LinkRequest& request, std::vector<std::string>& notes) = 0;
};

}  // namespace corvreel
