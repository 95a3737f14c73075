// The door's command line. What BBS packages and sysops have always passed stays as it was: an
// empty tail, a configuration file name, or /L for a local visit. Options come first: the drop
// file's path (so that one configuration serves every node), a check of the game directory,
// help and version. Reading it touches no file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvreel {

inline constexpr std::string_view kProgramVersion = "2.0";

struct CommandLine {
  enum class Action { kVisit, kCheck, kHelp, kVersion, kMistake,
                      kLeagueKeygen, kLeagueSend, kLeagueSync };
  Action action = Action::kVisit;
  // The words that are not options, joined by blanks: empty, a configuration file name or /L.
  std::string tail;
  // The drop file named with --dropfile; it takes the place of the configuration's first line.
  std::string drop_file;
  // What was wrong, in one line, for kMistake.
  std::string mistake;
};

// Reads the arguments after the program's name. Options are case-insensitive where they are a
// dash and one letter, take their value attached or as the next argument, and end at "--".
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text that --help prints.
std::string UsageText();

}  // namespace corvreel
