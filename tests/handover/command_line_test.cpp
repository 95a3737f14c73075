#include "handover/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "door_fixture.h"

namespace corvreel {
namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string> arguments;
  Action action;
  std::string tail;
  std::string drop_file;
  long node = -1;    // -1: none given
  long socket = -1;  // -1: none given
};

TEST(CommandLine, WhatEachLineAsksFor) {
  const Case cases[] = {
      {{}, Action::kVisit, "", ""},
      {{"node1.cfg"}, Action::kVisit, "node1.cfg", ""},
      {{"/L"}, Action::kVisit, "/L", ""},
      {{"/l"}, Action::kVisit, "/l", ""},
      {{"-L"}, Action::kVisit, "/L", ""},
      // An absolute path to the configuration is a file name, not an option, whatever letter
      // it begins with.
      {{"/bbs/doors/reels/node1.cfg"}, Action::kVisit, "/bbs/doors/reels/node1.cfg", ""},
      {{"/doors/reels.cfg"}, Action::kVisit, "/doors/reels.cfg", ""},
      {{"/srv/reels/node2.cfg"}, Action::kVisit, "/srv/reels/node2.cfg", ""},
      {{"/node1.cfg"}, Action::kVisit, "/node1.cfg", ""},
      // A name with a blank, as the shell split it, comes back whole.
      {{"my", "game.cfg"}, Action::kVisit, "my game.cfg", ""},
      {{"-D", "/tmp/node3/door32.sys"}, Action::kVisit, "", "/tmp/node3/door32.sys"},
      {{"-d/tmp/node3/DOOR.SYS", "reels.cfg"}, Action::kVisit, "reels.cfg", "/tmp/node3/DOOR.SYS"},
      {{"--dropfile", "DORINFO1.DEF", "/L"}, Action::kVisit, "/L", "DORINFO1.DEF"},
      {{"--DropFile=x/door32.sys"}, Action::kVisit, "", "x/door32.sys"},
      // Door-kit options, with a dash or a slash, in any letter case.
      {{"/D", "/bbs/node3/door32.sys"}, Action::kVisit, "", "/bbs/node3/door32.sys"},
      {{"/ddoor32.sys", "node3.cfg"}, Action::kVisit, "node3.cfg", "door32.sys"},
      {{"/N", "3"}, Action::kVisit, "", "", 3},
      {{"-n12"}, Action::kVisit, "", "", 12},
      {{"/N7", "/L"}, Action::kVisit, "/L", "", 7},
      {{"-S", "5"}, Action::kVisit, "", "", -1, 5},
      {{"/s9", "-D", "door32.sys"}, Action::kVisit, "", "door32.sys", -1, 9},
      {{"-SOCKET", "11"}, Action::kVisit, "", "", -1, 11},
      {{"/Socket", "0"}, Action::kVisit, "", "", -1, 0},
      // Door kits take a value attached, the long socket option's too.
      {{"-socket9"}, Action::kVisit, "", "", -1, 9},
      {{"/SOCKET12", "node1.cfg"}, Action::kVisit, "node1.cfg", "", -1, 12},
      {{"/socket.cfg"}, Action::kVisit, "/socket.cfg", ""},
      {{"-D", "door32.sys", "-N", "2", "-S", "6"}, Action::kVisit, "", "door32.sys", 2, 6},
      {{"--", "-odd.cfg"}, Action::kVisit, "-odd.cfg", ""},
      {{"--", "/?"}, Action::kVisit, "/?", ""},
      {{"-"}, Action::kVisit, "-", ""},
      {{"--help"}, Action::kHelp, "", ""},
      {{"-h"}, Action::kHelp, "", ""},
      {{"-H"}, Action::kHelp, "", ""},
      {{"/H"}, Action::kHelp, "", ""},
      {{"/h"}, Action::kHelp, "", ""},
      {{"-?"}, Action::kHelp, "", ""},
      {{"/?"}, Action::kHelp, "", ""},
      {{"-h", "--HELP", "/?"}, Action::kHelp, "", ""},
      {{"--version"}, Action::kVersion, "", ""},
      {{"--check", "node2.cfg"}, Action::kCheck, "node2.cfg", ""},
      {{"--check", "-D", "door.sys"}, Action::kCheck, "", "door.sys"},
      {{"node2.cfg", "--check", "-D", "door.sys"}, Action::kCheck, "node2.cfg", "door.sys"},
      {{"--check", "--check"}, Action::kCheck, "", ""},
      {{"--league-keygen"}, Action::kLeagueKeygen, "", ""},
      {{"--League-Send"}, Action::kLeagueSend, "", ""},
      {{"--league-sync", "/n3"}, Action::kLeagueSync, "", "", 3},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.tail, c.tail) << shown;
    EXPECT_EQ(line.drop_file, c.drop_file) << shown;
    EXPECT_EQ(line.node.value_or(-1), c.node) << shown;
    EXPECT_EQ(line.socket_handle.value_or(-1), c.socket) << shown;
  }
}

TEST(CommandLine, MistakesSayWhatWasWrongInOneLine) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-x", "node1.cfg"}, "unknown option -x"},
      {{"/X"}, "unknown option /X"},
      {{"/q", "node1.cfg"}, "unknown option /q"},
      {{"-Help"}, "unknown option -Help"},
      {{"-D"}, "-D needs a file name"},
      {{"/D"}, "/D needs a file name"},
      {{"--dropfile="}, "--dropfile= needs a file name"},
      {{"node1.cfg", "--dropfile"}, "--dropfile needs a file name"},
      {{"-N"}, "-N needs a node number"},
      {{"/N", "three"}, "/N needs a node number"},
      {{"-N-1"}, "-N-1 needs a node number"},
      {{"-S"}, "-S needs a socket handle"},
      {{"-s", "-1"}, "-s needs a socket handle"},
      {{"/SOCKET", "12x"}, "/SOCKET needs a socket handle"},
      {{"-S1234567890"}, "-S1234567890 needs a socket handle"},
      {{"-socketx"}, "-socketx needs a socket handle"},
      // One action a run: a second one is named with the first.
      {{"--check", "--version"}, "--check and --version are two actions; give one"},
      {{"--league-send", "x.cfg", "--check"},
       "--league-send and --check are two actions; give one"},
      {{"/?", "--check"}, "/? and --check are two actions; give one"},
      {{"--version", "-h"}, "--version and -h are two actions; give one"},
      {{"--league-sync", "--league-send"},
       "--league-sync and --league-send are two actions; give one"},
  };
  for (const auto& [arguments, mistake] : cases) {
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.action, Action::kMistake) << mistake;
    EXPECT_EQ(line.mistake, mistake);
  }
}

// The program itself, started with each of these in an empty directory: help and mistakes end
// before start-up, and none of them (nor a check with every door-kit option) leaves a file.
TEST(CommandLine, HelpAndMistakesLeaveNoFileBehind) {
  const std::filesystem::path dir = testing::FreshDir("empty");
  const std::filesystem::path out = dir.parent_path() / (dir.filename().string() + ".out");
  struct Run {
    const char* arguments;
    int status;
    const char* shown;  // on standard output (help) or standard error (mistakes)
  };
  const Run runs[] = {
      {"/?", 0, "Usage: corvreel"},
      {"-?", 0, "Usage: corvreel"},
      {"/H", 0, "Usage: corvreel"},
      {"-h", 0, "Usage: corvreel"},
      {"/D door32.sys /?", 0, "Usage: corvreel"},
      {"/X", 1, "corvreel: unknown option /X"},
      {"--check --version", 1, "corvreel: --check and --version are two actions; give one"},
      {"-N", 1, "corvreel: -N needs a node number"},
      {"/D door32.sys /N 3 -S x", 1, "corvreel: -S needs a socket handle"},
      {"--check /D door32.sys /N 3 -SOCKET 5", 1, "drop file door32.sys: not found"},
  };
  for (const Run& run : runs) {
    const std::string command = "cd '" + dir.string() + "' && " + std::string(CORVREEL_BINARY) +
                                " " + run.arguments + " >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << run.arguments;
    EXPECT_EQ(WEXITSTATUS(status), run.status) << run.arguments;
    EXPECT_NE(testing::ReadFile(out).find(run.shown), std::string::npos) << run.arguments;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << run.arguments;
  }
  std::filesystem::remove(out);
}

// Every spelling of an option the program accepts, as --help and the manual page must list it:
// an "=" ends one whose value is attached that way.
const std::set<std::string> kAccepted = {
    // the visit's
    "/L", "-L", "-D", "/D", "--dropfile", "--dropfile=", "-N", "/N", "-S", "/S", "-SOCKET",
    "/SOCKET",
    // the actions
    "--check", "--league-keygen", "--league-send", "--league-sync", "-H", "/H", "-?", "/?",
    "--help", "--version"};

// The option spellings in a list of them such as "-D, /D, --dropfile PATH, --dropfile=PATH".
void TakeSpellings(std::string_view list, std::set<std::string>& spellings) {
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(at, end - at);
    item.remove_prefix(std::min(item.find_first_not_of(' '), item.size()));
    const std::size_t stop = item.find_first_of(" =");
    const std::string_view word =
        item.substr(0, stop == std::string_view::npos ? item.size() : stop + (item[stop] == '='));
    if (!word.empty() && (word[0] == '-' || word[0] == '/')) spellings.insert(std::string(word));
    at = end + 1;
  }
}

// The options --help lists: each option line's spellings, up to the blanks before its words.
std::set<std::string> HelpOptions() {
  std::set<std::string> spellings;
  const std::string usage = UsageText();
  std::size_t at = 0;
  for (std::size_t end; (end = usage.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = usage.substr(at, end - at);
    const std::size_t first = line.find_first_not_of(' ');
    if (first < 2 || first > 6 || (line[first] != '-' && line[first] != '/')) continue;
    TakeSpellings(line.substr(first, line.find("  ", first) - first), spellings);
  }
  return spellings;
}

// A manual page's entry tag without its formatting: the font macro before it (".B ", ".BI "),
// font changes (\fB \fI \fR \fP), zero-width marks (\&), quotes, and "\-" as the "-" it prints.
std::string PlainTag(const std::string& tag) {
  std::size_t start = 0;
  if (tag.starts_with(".")) {
    const std::size_t fonts = tag.find_first_not_of("BIR", 1);
    if (fonts > 1 && fonts != std::string::npos && tag[fonts] == ' ') start = fonts + 1;
  }
  std::string plain;
  for (std::size_t at = start; at < tag.size(); ++at) {
    if (tag[at] == '"') continue;
    if (tag[at] == '\\' && at + 1 < tag.size()) {
      const char next = tag[at + 1];
      if (next == 'f' && at + 2 < tag.size() &&
          std::string_view("BIRP").find(tag[at + 2]) != std::string_view::npos) {
        at += 2;
        continue;
      }
      if (next == '&') {
        ++at;
        continue;
      }
      if (next == '-') {
        plain += '-';
        ++at;
        continue;
      }
    }
    plain += tag[at];
  }
  return plain;
}

// The options the manual page lists: the tag of each entry of its OPTIONS section, its
// formatting taken out.
std::set<std::string> ManualOptions() {
  const std::string page = testing::ReadFile(std::string(CORVREEL_SOURCE_DIR) + "/docs/corvreel.6");
  const std::size_t from = page.find("\n.SH OPTIONS\n");
  const std::size_t to = page.find("\n.SH ", from + 1);
  std::set<std::string> spellings;
  std::size_t at = page.find("\n.TP\n", from);
  for (; at < to; at = page.find("\n.TP\n", at + 1)) {
    const std::size_t start = at + 5;
    std::string tag = page.substr(start, page.find('\n', start) - start);
    TakeSpellings(PlainTag(tag), spellings);
  }
  return spellings;
}

TEST(CommandLine, HelpAndTheManualPageListExactlyTheOptionsTheProgramTakes) {
  for (const std::string& option : kAccepted) {
    const bool takes_value =
        option.size() == 2 && std::string_view("DNSdns").find(option[1]) != std::string_view::npos;
    std::vector<std::string> arguments = {option};
    if (option.back() == '=') arguments = {option + "door32.sys"};
    if (takes_value || option.ends_with("SOCKET") || option == "--dropfile") {
      arguments.push_back("3");
    }
    EXPECT_NE(ParseCommandLine(arguments).action, Action::kMistake) << option;
  }
  EXPECT_EQ(HelpOptions(), kAccepted);
  EXPECT_EQ(ManualOptions(), kAccepted);
}

// The paragraphs after the options are filled: no line ends where the next line's first word
// would still have fit on it, as wide as the text's widest line.
TEST(CommandLine, HelpsParagraphsAreFilled) {
  const std::string usage = UsageText();
  std::vector<std::string> lines;
  std::size_t width = 0;
  for (std::size_t at = 0, end; (end = usage.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(usage.substr(at, end - at));
    width = std::max(width, lines.back().size());
  }
  const auto prose = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Options");
  });
  ASSERT_NE(prose, lines.end());
  for (auto line = prose; line + 1 != lines.end(); ++line) {
    if (line->empty() || (line + 1)->empty()) continue;  // a paragraph's last line
    const std::string next_word = (line + 1)->substr(0, (line + 1)->find(' '));
    EXPECT_GT(line->size() + 1 + next_word.size(), width)
        << "could take \"" << next_word << "\": " << *line;
  }
}

TEST(CommandLine, HelpNamesTheInstalledGuideAndTheSetupScript) {
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("/usr/share/doc/corvreel/sysop.md"), std::string::npos);
  EXPECT_NE(usage.find("corvreel-setup"), std::string::npos);
}

}  // namespace
}  // namespace corvreel
