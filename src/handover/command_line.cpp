#include "handover/command_line.h"

#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kUsage =
    R"(Usage: corvreel [OPTION]... [CONFIG | /L] [OPTION]...
Corvanta Reels: a slot-machine casino door for one BBS caller at a time.

  CONFIG                the configuration file (CORVREEL.CFG in the current directory when none
                        is given)
  /L, -L                a local visit: type the caller's name and play on this screen
  -D, /D, --dropfile PATH, --dropfile=PATH
                        the drop file the BBS wrote for this caller (DOOR.SYS, DORINFOx.DEF or
                        DOOR32.SYS), in place of the configuration's first line
  -N, /N NUMBER         the node number (accepted; the drop file names the node's caller)
  -S, /S, -SOCKET, /SOCKET HANDLE
                        the caller's telnet socket as the BBS hands it over: stands for
                        DOOR32.SYS lines 1 and 2
One of these actions instead of a visit (two are a mistake):
      --check           check that the game directory is ready, change nothing, and exit
      --league-keygen   make this board's league key pair and show the public key
      --league-send     send this board's standings to the league (LEAGUE.CFG)
      --league-sync     take in the standings the mailer brought from other boards
  -H, /H, -?, /?, --help
                        show this text and exit
      --version         show the version and exit

Options go before or after CONFIG, take any letter case and their value attached (-N3,
-SOCKET9) or as the next word; a value attached to a slash option holds no slash; -- ends the
options. The words that are no option are one name, joined by single blanks (a path the BBS
passed unquoted comes back whole). Start it in the game directory; corvreel-setup lays one out
(corvreel-setup --help). Exit status: 0 after a visit, 1 when start-up refuses (a message says
why), 2 after a failure reported in Dorerror.dat.

Environment: CORVREEL_COM1..CORVREEL_COM4 (a port's device, or stdio), CORVREEL_LINE=stdio,
CORVREEL_CONSOLE (the sysop's screen), CORVREEL_CONSOLE_CHARSET=cp437|utf8,
CORVREEL_TELNET=on|off, CORVREEL_CALLER_CHARSET=cp437|utf8|auto,
CORVREEL_MUSIC=classic|bansi|cterm|off|auto. The sysop's guide,
/usr/share/doc/corvreel/sysop.md, has more.
)";

CommandLine Mistake(std::string what) {
  CommandLine wrong;
  wrong.action = CommandLine::Action::kMistake;
  wrong.mistake = std::move(what);
  return wrong;
}

// A whole number of at most nine digits, as a node or a descriptor is written.
std::optional<long> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A door-kit option: its letter ('K' for SOCKET, '!' for a word no option is) and the value
// attached to it.
struct KitOption {
  char letter = 0;
  std::string_view attached;
};

// The door-kit option a word is, if it is one: "-X" or "/X" and an attached value for D, N and
// S, "-SOCKET" and a handle attached or not. A slash word is an option only as "/" and a letter
// or "?" alone, or with a value that holds no slash; any other slash word is a file name.
std::optional<KitOption> DoorKitOption(std::string_view word) {
  const bool slash = word[0] == '/';
  const std::string upper = Upper(word.substr(1));
  constexpr std::string_view kSocket = "SOCKET";
  if (upper.starts_with(kSocket)) {
    const std::string_view attached = word.substr(1 + kSocket.size());
    if (attached.empty() || WholeNumber(attached)) return KitOption{'K', attached};
  }
  const char letter = upper[0];
  const std::string_view attached = word.substr(2);
  if (slash && attached.find('/') != std::string_view::npos) return std::nullopt;
  if (letter == 'N' || letter == 'S') {
    // "/N3" is the node; "/node1.cfg" would be a file at the root.
    if (slash && !attached.empty() && !WholeNumber(attached)) return std::nullopt;
    return KitOption{letter, attached};
  }
  if (letter == 'D') return KitOption{letter, attached};
  if (!attached.empty()) return slash ? std::nullopt : std::optional<KitOption>(KitOption{'!', {}});
  return KitOption{letter, {}};
}

// The action a long option asks for, if it asks for one.
std::optional<CommandLine::Action> LongAction(std::string_view upper) {
  using Action = CommandLine::Action;
  if (upper == "--HELP") return Action::kHelp;
  if (upper == "--VERSION") return Action::kVersion;
  if (upper == "--CHECK") return Action::kCheck;
  if (upper == "--LEAGUE-KEYGEN") return Action::kLeagueKeygen;
  if (upper == "--LEAGUE-SEND") return Action::kLeagueSend;
  if (upper == "--LEAGUE-SYNC") return Action::kLeagueSync;
  return std::nullopt;
}

// Sets the run's one action, asked for by `word`; false when `asked_by` already asked for
// another. The same action asked twice (-H --help) is one.
bool TakeAction(CommandLine& line, std::string& asked_by, CommandLine::Action action,
                std::string_view word) {
  if (line.action != CommandLine::Action::kVisit && line.action != action) return false;
  if (line.action == CommandLine::Action::kVisit) asked_by = word;
  line.action = action;
  return true;
}

CommandLine TwoActions(const std::string& first, std::string_view second) {
  return Mistake(first + " and " + std::string(second) + " are two actions; give one");
}

// The arguments as the parse takes them: the word at hand, and the value an option takes.
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& all) : all_(all) {}
  bool Done() const { return at_ >= all_.size(); }
  std::string_view Next() { return all_[at_++]; }
  // The value of an option that takes one: attached, or the next argument.
  std::optional<std::string_view> ValueOf(std::string_view attached) {
    if (!attached.empty()) return attached;
    if (at_ >= all_.size()) return std::nullopt;
    return std::string_view(all_[at_++]);
  }

 private:
  const std::vector<std::string>& all_;
  std::size_t at_ = 0;
};

// A long option (`--dropfile`, the actions) into `line`; the mistake that ends the parse, if any.
std::optional<CommandLine> TakeLongOption(CommandLine& line, std::string& action_word,
                                          std::string_view word, const std::string& upper,
                                          Arguments& arguments) {
  if (upper == "--DROPFILE" || upper.starts_with("--DROPFILE=")) {
    const auto value =
        upper == "--DROPFILE" ? arguments.ValueOf({}) : std::optional(word.substr(11));
    if (!value || value->empty()) return Mistake(std::string(word) + " needs a file name");
    line.drop_file = *value;
  } else if (const auto action = LongAction(upper)) {
    if (!TakeAction(line, action_word, *action, word)) return TwoActions(action_word, word);
  } else {
    return Mistake("unknown option " + std::string(word));
  }
  return std::nullopt;
}

// A door kit's option into `line`; the mistake that ends the parse, if any.
std::optional<CommandLine> TakeKitOption(CommandLine& line, std::string& action_word,
                                         std::string_view word, const KitOption& option,
                                         Arguments& arguments) {
  switch (option.letter) {
    case 'H':
    case '?':
      if (!TakeAction(line, action_word, CommandLine::Action::kHelp, word)) {
        return TwoActions(action_word, word);
      }
      return std::nullopt;
    case 'D': {
      const auto value = arguments.ValueOf(option.attached);
      if (!value || value->empty()) return Mistake(std::string(word) + " needs a file name");
      line.drop_file = *value;
      return std::nullopt;
    }
    case 'N': {
      const auto value = arguments.ValueOf(option.attached);
      line.node = value ? WholeNumber(*value) : std::nullopt;
      if (!line.node) return Mistake(std::string(word) + " needs a node number");
      return std::nullopt;
    }
    case 'S':
    case 'K': {
      const auto value = arguments.ValueOf(option.attached);
      line.socket_handle = value ? WholeNumber(*value) : std::nullopt;
      if (!line.socket_handle) return Mistake(std::string(word) + " needs a socket handle");
      return std::nullopt;
    }
    default:
      return Mistake("unknown option " + std::string(word));
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& all) {
  CommandLine line;
  std::vector<std::string_view> words;
  bool options_end = false;
  std::string action_word;  // the option that asked for the run's action
  Arguments arguments(all);
  while (!arguments.Done()) {
    const std::string_view word = arguments.Next();
    if (options_end || word.size() < 2 || (word[0] != '-' && word[0] != '/')) {
      // A lone "-" is no option either; it is left to be a file name.
      words.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    const std::string upper = Upper(word);
    if (upper == "/L" || upper == "-L") {
      // The local visit, as the tail has always said it.
      words.push_back(word[0] == '/' ? word : std::string_view("/L"));
      continue;
    }
    std::optional<CommandLine> mistake;
    if (upper.starts_with("--")) {
      mistake = TakeLongOption(line, action_word, word, upper, arguments);
    } else if (const std::optional<KitOption> option = DoorKitOption(word)) {
      mistake = TakeKitOption(line, action_word, word, *option, arguments);
    } else {
      words.push_back(word);  // a path that begins with a slash
    }
    if (mistake) return *mistake;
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
