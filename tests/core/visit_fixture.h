// Whole visits on a fake machine, from the command line to the end: a game directory with the
// installed screens, the sysop's configuration and drop file, and a person at the keyboard who
// answers what the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/startup.h"
#include "door_fixture.h"
#include "game/events.h"
#include "platform/fake/fake_link_opener.h"
#include "platform/fake/fake_platform.h"
#include "text_shape.h"

namespace corvreel::testing {

// What the screen shows when the game waits for each answer.
namespace prompt {
inline const std::string kSound =
    "Please activate your Comm Program's Online Sound at this time, then <ENTER>";
inline const std::string kNews = "< Enter to Proceed >";
inline const std::string kMusic =
    "Is Online Music activated in your Comm Program? (i.e. ALT-M) <Y/N> ";
inline const std::string kSoundTest =
    "Testing for Enhanced BBS Sound effects.. Did you hear anything? <Y/N> ";
inline const std::string kBellTest =
    "Testing for BBS Bell Sound Effects..     Did you hear anything? <Y/N> ";
inline const std::string kAlias = "How do you wish to be known at the Casino? ";
inline const std::string kBank = "How much do you wish to withdraw? $";
// The machine's bet and cash fields blanked, just before the menu takes a key.
inline const std::string kMenu = "\x1b[12;15H            \x1b[12;32H            ";
inline const std::string kLastMonth = "Would you like to view Last Month's ScoreBoard? <Y/n> ";
}  // namespace prompt

inline const std::string kF2 = std::string("\0<", 2);

// Exit statuses as the sysop's notes give them.
inline constexpr int kVisitOver = 0;
inline constexpr int kRefused = 1;
inline constexpr int kFailed = 2;

// The fake machine's day, as the records write it.
inline const std::string kVisitDay = "12-10-1994";

// Player.$$$ with a returning caller who last played yesterday with $400, and another player.
inline const std::string kJohnAndJane =
    "12-01-1994\r\n"
    "JANE ROE,LUCKY JANE, 25300, 212, 0,12-08-1994,Y\r\n"
    "JOHN SMITH,SMITTY, 400, 35, 12,12-09-1994,N\r\n";

// One answer: once `prompt` has shown since the last key, `keys` are pressed one per key wait.
// An empty prompt answers the next key wait.
struct Answer {
  std::string prompt;
  std::string keys;
  bool sysop = false;  // on the sysop's keyboard, not the caller's line
};

// The person at the keyboard, as the game's waiter: a key goes in only while the game waits for
// one and only once the screen (the sysop's, which mirrors the caller's) shows its prompt. With
// nothing left to answer the person stays silent, and the visit times out as a real one would.
class ScriptedPerson : public Waiter {
 public:
  explicit ScriptedPerson(fake::FakeMachine& machine) : machine_(machine) {}

  void Answers(const std::vector<Answer>& answers) {
    for (const Answer& answer : answers) {
      for (std::size_t at = 0; at < answer.keys.size(); ++at) {
        // F2 and F3 are two bytes; every other key is one.
        const std::size_t width = answer.keys[at] == '\0' ? 2 : 1;
        keys_.push_back(
            {at == 0 ? answer.prompt : "", answer.keys.substr(at, width), answer.sysop});
        at += width - 1;
      }
    }
  }
  // A screen that may show up between the answers (a casino event): answered each time it shows.
  void Interlude(std::string shown, std::string key) {
    interludes_.push_back({std::move(shown), std::move(key), false});
  }

  void WaitForInput(double deadline, Watch watch) override {
    machine_.link.ThrowIfCarrierLost();  // as the door's line looks at its carrier each second
    if (watch == Watch::kKeyboardAndLink) {
      const std::string_view fresh = std::string_view(machine_.console.shown).substr(seen_);
      if (!keys_.empty() && fresh.find(keys_.front().prompt) != std::string_view::npos) {
        Press(keys_.front());
        keys_.pop_front();
        return;
      }
      for (const Key& interlude : interludes_) {
        if (fresh.find(interlude.prompt) != std::string_view::npos) {
          Press(interlude);
          return;
        }
      }
    }
    machine_.clock.SleepUntil(deadline);
  }

  void CheckLine() override { machine_.link.ThrowIfCarrierLost(); }

  // The prompts still waited for, for a failure message.
  std::string Unanswered() const {
    std::string left;
    for (const Key& key : keys_) left += "[" + key.prompt + "] ";
    return left;
  }

  bool local = false;  // a local visit: the sysop types everything

 private:
  struct Key {
    std::string prompt;
    std::string key;
    bool sysop;
  };
  void Press(const Key& key) {
    (key.sysop || local ? machine_.keyboard.waiting : machine_.link.waiting) += key.key;
    seen_ = machine_.console.shown.size();
  }

  fake::FakeMachine& machine_;
  std::deque<Key> keys_;
  std::vector<Key> interludes_;
  std::size_t seen_ = 0;
};

// The configuration file's six lines, each changed by name: Config().Turns("0").Text().
class Config {
 public:
  Config DropFile(std::string value) const { return With(&Config::drop_file_, value); }
  Config Minutes(std::string value) const { return With(&Config::minutes_, value); }
  Config Turns(std::string value) const { return With(&Config::turns_, value); }
  Config Fourth(std::string value) const { return With(&Config::fourth_, value); }
  Config Irq(std::string value) const { return With(&Config::irq_, value); }
  Config Address(std::string value) const { return With(&Config::address_, value); }
  std::string Text() const {
    return drop_file_ + "\r\n" + minutes_ + "\r\n" + turns_ + "\r\n" + fourth_ + "\r\n" + irq_ +
           "\r\n" + address_ + "\r\n";
  }

 private:
  Config With(std::string Config::*field, std::string value) const {
    Config changed = *this;
    changed.*field = std::move(value);
    return changed;
  }
  std::string drop_file_ = "DOOR.SYS";
  std::string minutes_ = "60";
  std::string turns_ = "50";
  std::string fourth_ = "1";
  std::string irq_;
  std::string address_;
};

// A long DOOR.SYS as today's packages write it: 52 lines ended by LF alone.
inline std::string DoorSys(const std::string& port, const std::string& speed,
                           const std::string& name, const std::string& minutes,
                           const std::string& graphics) {
  std::vector<std::string> lines(52, "0");
  lines[0] = port;
  lines[1] = speed;
  lines[2] = "8";
  lines[3] = "1";
  lines[4] = speed;
  lines[5] = "Y";
  lines[9] = name;
  lines[10] = "Springfield";
  lines[18] = minutes;
  lines[19] = graphics;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A DORINFOx.DEF of 13 lines ended by CR LF.
inline std::string Dorinfo(const std::string& port, const std::string& speed_line,
                           const std::string& first, const std::string& last,
                           const std::string& graphics, const std::string& minutes) {
  const std::string lines[] = {
      "CORVANTA BBS", "SYSOP",       "",       port,  speed_line, "0", first,
      last,           "Springfield", graphics, "100", minutes,    "-1"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A visit's whole world: the fake machine with the person at it, the game directory with the
// installed screen files, and the door as main builds it, with no caller's line until the game
// opens one.
struct VisitRig {
  // Another visit in a game directory that an earlier rig laid out.
  struct InDir {
    std::filesystem::path dir;
  };

  explicit VisitRig(const std::string& name) : VisitRig(InDir{FreshDir(name)}) {}
  explicit VisitRig(InDir game) : dir(std::move(game.dir)) {
    for (const char* screen : {"FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG", "CORVREEL.INS"}) {
      std::filesystem::copy_file(std::filesystem::path(CORVREEL_SOURCE_DIR) / "assets" / screen,
                                 dir / screen, std::filesystem::copy_options::skip_existing);
    }
    person.Interlude(TipScreen(), "\r");
    person.Interlude(SweepstakesScreen(), "\r");
    person.Interlude(MuggerScreen(), "N");
  }

  int Run(const std::string& command_line, const std::string& drop_file = "") {
    CommandLine command;
    command.tail = command_line;
    command.drop_file = drop_file;
    const int status = RunDoor(door, links, command);
    EXPECT_EQ(person.Unanswered(), "") << "the visit ended before these prompts";
    return status;
  }
  void Write(const std::string& name, const std::string& bytes) { WriteFile(dir / name, bytes); }
  std::string Read(const std::string& name) { return ReadFile(dir / name); }
  bool Has(const std::string& name) { return std::filesystem::exists(dir / name); }
  const std::string& Caller() const { return machine.link.sent; }
  const std::string& Console() const { return machine.console.shown; }

  std::filesystem::path dir;
  fake::FakeMachine machine;
  ScriptedPerson person{machine};
  SessionState state;
  Door door{state,
            Platform{machine.clock, machine.random, person, machine.keyboard, machine.console,
                     machine.speaker, nullptr},
            dir};
  fake::FakeLinkOpener links{machine.link};
};

// The cash the machine showed last, as the caller read it ("1,234" → 1234); -1 if none showed.
inline long LastCashShown(const std::string& screen) {
  long shown = -1;
  for (const ShapeFit& cash :
       FindShapes(screen, "\x1b[12;" + kDigits + "H " + kAmount + "\x1b[0m")) {
    std::string digits = cash.holes[1];
    std::erase(digits, ',');
    shown = std::stol(digits);
  }
  return shown;
}

}  // namespace corvreel::testing
