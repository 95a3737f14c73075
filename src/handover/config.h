// The sysop's configuration file (CORVREEL.CFG or the name on the command line): where the BBS
// writes its drop file, the visit minutes, the daily spins, and the serial port's IRQ and
// address. Read once at start-up, before any channel is open, so every message goes to the
// sysop's screen only.
#pragma once

#include <filesystem>
#include <optional>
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

// The number of lines a configuration file needs.
inline constexpr std::size_t kConfigLines = 6;

// The bytes of a byte-order mark in UTF-8.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The six values of a configuration file as its bytes hold them. Taking them changes and shows
// nothing: the visit's start-up and the game directory check both read the file through here.
// One configuration serves every node when the BBS names each node's drop file itself: a drop
// file named on the command line (`drop_file_option`, when not empty) stands for line 1.
struct ConfigValues {
  std::size_t lines = 0;  // lines the file holds; a value past the last one is missing
  // Line 1 begins with the bytes of a byte-order mark (EF BB BF), which some editors write first
  // and do not show: they are part of the line, so of the drop file's name.
  bool byte_order_mark = false;
  // The first line past the sixth that holds more than blanks, which nothing reads: its number
  // (0 when there is none) and its text.
  std::size_t unread_line = 0;
  std::string unread_text;
  std::string DropFile;
  float MinutesAllowed = 0;
  float TurnsPerDay = 0;
  float ConfigValue4 = 0;
  std::string IrqSpec;
  std::string PortAddress;  // upper case
};
ConfigValues ParseConfig(std::string_view content, std::string_view drop_file_option = {});

// What start-up refuses in a configuration, in the sysop's words ("line 5, the IRQ, is ...").
struct ConfigFault {
  enum class Kind {
    kBadIrq,    // an IRQ given and not from 2 to 15: told on the sysop's screen, the program ends
    kCutShort,  // fewer than six lines: a read past the end, for the error trap
    kRefused,   // no drop file, or no minutes, spins a day or fourth value: told, the program ends
  };
  Kind kind;
  std::string words;
};

// Every fault of a configuration, in the order start-up meets them: the IRQ (judged as soon as
// line 5 is read), the count of lines, then the values. Start-up acts on the first; the check
// names them all. Empty for a configuration a visit runs with.
std::vector<ConfigFault> JudgeConfig(const ConfigValues& values);

// The configuration `name` in `dir` (any letter case) read as start-up reads it; nothing when
// there is no such file. A file that cannot be read is a Failure naming `name`.
std::optional<ConfigValues> ReadConfigFile(const std::filesystem::path& dir,
                                           const std::string& name,
                                           std::string_view drop_file_option = {});

// Start-up's reading of ConfigFile into DropFile (or `drop_file_option`), MinutesAllowed,
// TurnsPerDay, ConfigValue4, IrqSpec and PortAddress. A missing file, a bad IRQ and refused
// values are told on the sysop's screen and end the program; a file of fewer than six lines is
// a Failure for the error trap.
void ReadConfig(Door& door, std::string_view drop_file_option = {});

}  // namespace corvreel
