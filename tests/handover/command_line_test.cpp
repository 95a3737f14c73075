#include "handover/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvreel {
namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string> arguments;
  Action action;
  std::string tail;
  std::string drop_file;
};

TEST(CommandLine, WhatEachLineAsksFor) {
  const Case cases[] = {
      {{}, Action::kVisit, "", ""},
      {{"node1.cfg"}, Action::kVisit, "node1.cfg", ""},
      {{"/L"}, Action::kVisit, "/L", ""},
      {{"/l"}, Action::kVisit, "/l", ""},
      // An absolute path to the configuration is a file name, not an option.
      {{"/bbs/doors/reels/node1.cfg"}, Action::kVisit, "/bbs/doors/reels/node1.cfg", ""},
      // A name with a blank, as the shell split it, comes back whole.
      {{"my", "game.cfg"}, Action::kVisit, "my game.cfg", ""},
      {{"-D", "/tmp/node3/door32.sys"}, Action::kVisit, "", "/tmp/node3/door32.sys"},
      {{"-d/tmp/node3/DOOR.SYS", "reels.cfg"}, Action::kVisit, "reels.cfg", "/tmp/node3/DOOR.SYS"},
      {{"--dropfile", "DORINFO1.DEF", "/L"}, Action::kVisit, "/L", "DORINFO1.DEF"},
      {{"--DropFile=x/door32.sys"}, Action::kVisit, "", "x/door32.sys"},
      {{"--", "-odd.cfg"}, Action::kVisit, "-odd.cfg", ""},
      {{"-"}, Action::kVisit, "-", ""},
      {{"--help"}, Action::kHelp, "", ""},
      {{"-h"}, Action::kHelp, "", ""},
      {{"-?"}, Action::kHelp, "", ""},
      {{"--version", "--help"}, Action::kHelp, "", ""},
      {{"--version"}, Action::kVersion, "", ""},
      {{"--check", "node2.cfg"}, Action::kCheck, "node2.cfg", ""},
      {{"--check", "-D", "door.sys"}, Action::kCheck, "", "door.sys"},
      {{"--league-keygen"}, Action::kLeagueKeygen, "", ""},
      {{"--League-Send"}, Action::kLeagueSend, "", ""},
      {{"--league-sync", "--league-send"}, Action::kLeagueSync, "", ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.tail, c.tail) << shown;
    EXPECT_EQ(line.drop_file, c.drop_file) << shown;
  }
}

TEST(CommandLine, MistakesSayWhatWasWrongInOneLine) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-x", "node1.cfg"}, "unknown option -x"},
      {{"-D"}, "-D needs a file name"},
      {{"--dropfile="}, "--dropfile= needs a file name"},
      {{"node1.cfg", "--dropfile"}, "--dropfile needs a file name"},
  };
  for (const auto& [arguments, mistake] : cases) {
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.action, Action::kMistake) << mistake;
    EXPECT_EQ(line.mistake, mistake);
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  const std::string usage = UsageText();
  for (const char* option : {"--dropfile", "-D", "--check", "--help", "--version", "/L",
                             "--league-keygen", "--league-send", "--league-sync"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace corvreel
