// The sysop's configuration file (CORVREEL.CFG or the name on the command line): where the BBS
// writes its drop file, the visit minutes, the daily spins, and the serial port's IRQ and
// address. Read once at start-up, before any channel is open, so every message goes to the
// sysop's screen only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/door.h"

namespace corvreel {

// The program's exit status when start-up refuses to run ("... Terminating..").
inline constexpr int kStartRefused = 1;

// The configuration file for a command-line tail: "CORVREEL.CFG" when the tail is empty or
// holds "/L" anywhere (any letter case), else the whole tail without its leading blanks.
std::string ChooseConfigFile(std::string_view command_line);

// True when the command-line tail is exactly "/L" (any letter case): a local visit.
bool IsLocalCommand(std::string_view command_line);

// The lines of a text file as a BBS package or an editor writes it: lines end at CR LF, LF or
// CR, an end-of-file byte (26) ends the text, and a last line without a line end still counts.
std::vector<std::string> TextFileLines(std::string_view content);

// The six values of a configuration file as its bytes hold them. Taking them changes and shows
// nothing: the door and the game directory check both read the file through here.
struct ConfigValues {
  std::size_t lines = 0;  // lines the file holds; a value past the last one is missing
  std::string DropFile;
  float MinutesAllowed = 0;
  float TurnsPerDay = 0;
  float ConfigValue4 = 0;
  std::string IrqSpec;
  std::string PortAddress;  // upper case
};
ConfigValues ParseConfig(std::string_view content);

// The number of lines a configuration file needs.
inline constexpr std::size_t kConfigLines = 6;

// An IRQ value that the door refuses: given, and not from 2 to 15.
bool IrqOutOfRange(std::string_view irq_spec);

// What the check after reading refuses: no drop file, or no minutes, spins per day or fourth
// value.
bool ConfigRefused(std::string_view drop_file, float minutes, float turns, float fourth);

// Reads ConfigFile into DropFile, MinutesAllowed, TurnsPerDay, ConfigValue4, IrqSpec and
// PortAddress. A missing file or a bad IRQ is told on the sysop's screen and ends the program;
// a file of fewer than six lines is a Failure for the error trap.
void ReadConfig(Door& door);

// The check after reading: no drop file, or no minutes, spins per day or fourth value, ends
// the program with a message on the sysop's screen.
void CheckConfig(Door& door);

}  // namespace corvreel
