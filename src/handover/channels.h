// Opening the door's channels at start-up: the sysop's console always, and the caller's line
// unless the visit is local. The port name, speed, IRQ and non-standard address come from the
// drop file and the configuration; the platform's link opener finds the line itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/link_opener.h"
#include "terminal/door.h"

namespace corvreel {

// The value of the hexadecimal digits at the start of a text ("2E" gives 46, "3G" gives 3, "G8"
// gives 0): any other character ends the number.
int LeadingHexValue(std::string_view text);

// A port name as the line is opened by it: "COM2" and "COM2:" are both "COM2:".
std::string PortName(std::string_view comm_port);

// What opening a port named by DOOR.SYS or DORINFOx.DEF refuses before the platform is asked: a
// port address that is given and is not four characters long (told on the sysop's screen, the
// program ends), then a port name (with its colon) that is not five characters long (a Failure
// with code 98). The platform then refuses a name that is not COM1: to COM4: (code 64).
enum class PortFault { kNone, kBadAddress, kBadName };
PortFault JudgePort(std::string_view port, std::string_view port_address);

// Opens the channels and hands the caller's line to the door. A line handed over in
// DOOR32.SYS is opened as it is and named by what it turned out to be (CommPort "SOCKET",
// "SERIAL" or "STDIO"); the rest of this is for a port named by DOOR.SYS or DORINFOx.DEF. Rewrites
// CommPort (with its colon) and IrqSpec (",IR" and the number) into their open forms and sets
// PortBase. A port address that is not four characters long is told on the sysop's screen and ends
// the program; a port name that is not five characters long is a Failure with code 98. Settings the
// line could not take are told on the sysop's screen, and the visit goes on.
void OpenChannels(Door& door, LinkOpener& opener);

}  // namespace corvreel
