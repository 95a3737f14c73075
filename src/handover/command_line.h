// The door's command line. What BBS packages and sysops have always passed stays as it was: an
// empty tail, a configuration file name, or /L for a local visit. Options: the drop file's path
// (so that one configuration serves every node), the node, the socket a BBS hands over, a check
// of the game directory, help and version. Door-kit options begin with "-" or "/" in any letter
// case (-D, -N, -S or -SOCKET, -H or -?, -L). Reading it touches no file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/version.h"  // kProgramVersion, which --version prints

namespace corvreel {

struct CommandLine {
  enum class Action {
    kVisit,
    kCheck,
    kHelp,
    kVersion,
    kMistake,
    kLeagueKeygen,
    kLeagueSend,
    kLeagueSync
  };
  Action action = Action::kVisit;
  // The words that are not options, joined by blanks: empty, a configuration file name or /L.
  std::string tail;
  // The drop file named with --dropfile or -D; it takes the place of the configuration's first
  // line.
  std::string drop_file;
  // The node number given with -N (accepted; the drop file names the caller of each node).
  std::optional<long> node;
  // The socket a BBS passes with -S or -SOCKET: it stands for DOOR32.SYS lines 1 and 2, a
  // telnet line (type 2) on this descriptor, whatever drop file names the caller.
  std::optional<long> socket_handle;
  // What was wrong, in one line, for kMistake.
  std::string mistake;
};

// Reads the arguments after the program's name. Options are case-insensitive where they are a
// dash or a slash and a letter, take their value attached or as the next argument, and end at
// "--". A word that begins with a slash is an option only where it is one: "/L" stays in the
// tail as it always did, and a path ("/bbs/reels/node1.cfg") is a file name; a value attached
// to a slash option holds no slash ("/Ddoor32.sys"; "/D /bbs/node1/door32.sys" for a path).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text that --help prints.
std::string UsageText();

}  // namespace corvreel
