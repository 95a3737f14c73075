#include "handover/command_line.h"

#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kUsage =
    R"(Usage: corvreel [OPTION]... [CONFIG | /L]
Corvanta Reels: a slot-machine casino door for one BBS caller at a time.

  CONFIG                the configuration file (CORVREEL.CFG in the current directory when none
                        is given)
  /L                    a local visit: type the caller's name and play on this screen
  -D, --dropfile PATH   the drop file the BBS wrote for this caller (DOOR.SYS, DORINFOx.DEF or
                        DOOR32.SYS), in place of the configuration's first line
      --check           check that the game directory is ready, change nothing, and exit
      --league-keygen   make this board's league key pair and show the public key
      --league-send     send this board's standings to the league (LEAGUE.CFG)
      --league-sync     take in the standings the mailer brought from other boards
  -h, --help            show this text and exit
      --version         show the version and exit

Start it in the game directory. Exit status: 0 after a visit, 1 when start-up refuses (a
message says why), 2 after a failure reported in Dorerror.dat.
Environment: CORVREEL_COM1..CORVREEL_COM4 (a port's device, or stdio), CORVREEL_CONSOLE,
CORVREEL_CONSOLE_CHARSET, CORVREEL_TELNET=on|off, CORVREEL_CALLER_CHARSET=cp437|utf8|auto,
CORVREEL_MUSIC=classic|bansi|cterm|off|auto. The sysop's guide (docs/sysop.md) has more.
)";

CommandLine Mistake(std::string what) {
  CommandLine wrong;
  wrong.action = CommandLine::Action::kMistake;
  wrong.mistake = std::move(what);
  return wrong;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::vector<std::string_view> words;
  bool options_end = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view word = arguments[at];
    if (options_end || word.size() < 2 || word[0] != '-') {
      // A lone "-" is no option either; it is left to be a file name.
      words.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    const std::string upper = Upper(word);
    // The drop file: --dropfile PATH, --dropfile=PATH, -D PATH or -DPATH.
    std::string_view value;
    bool wants_value = false;
    if (upper == "--DROPFILE" || upper == "-D") {
      wants_value = true;
      if (at + 1 >= arguments.size()) return Mistake(std::string(word) + " needs a file name");
      value = arguments[++at];
    } else if (upper.starts_with("--DROPFILE=")) {
      wants_value = true;
      value = word.substr(std::string_view("--dropfile=").size());
    } else if (upper.starts_with("-D") && !upper.starts_with("--")) {
      wants_value = true;
      value = word.substr(2);
    }
    if (wants_value) {
      if (value.empty()) return Mistake(std::string(word) + " needs a file name");
      line.drop_file = value;
      continue;
    }
    if (upper == "--HELP" || upper == "-H" || upper == "-?") {
      line.action = CommandLine::Action::kHelp;
    } else if (upper == "--VERSION") {
      if (line.action != CommandLine::Action::kHelp) line.action = CommandLine::Action::kVersion;
    } else if (upper == "--CHECK") {
      if (line.action == CommandLine::Action::kVisit) line.action = CommandLine::Action::kCheck;
    } else if (upper == "--LEAGUE-KEYGEN" || upper == "--LEAGUE-SEND" || upper == "--LEAGUE-SYNC") {
      if (line.action == CommandLine::Action::kVisit) {
        line.action = upper == "--LEAGUE-KEYGEN" ? CommandLine::Action::kLeagueKeygen
                      : upper == "--LEAGUE-SEND" ? CommandLine::Action::kLeagueSend
                                                 : CommandLine::Action::kLeagueSync;
      }
    } else {
      return Mistake("unknown option " + std::string(word));
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line.tail += ' ';
    line.tail += words[i];
  }
  return line;
}

std::string UsageText() {
  return std::string(kUsage);
}

}  // namespace corvreel
