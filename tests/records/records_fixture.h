// Player files on a fake machine: a game directory of its own for each test, visits that share
// it as BBS nodes do, and a small ANSI screen to see where a picture's cells land.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "door_fixture.h"
#include "platform/failure.h"
#include "records/end_of_visit.h"
#include "records/player_table.h"

namespace corvreel::testing {

// The fake clock's day.
inline constexpr std::string_view kToday = "12-10-1994";

// One more visit on its own fake machine, on the same game directory: another node.
struct Node {
  fake::FakeMachine machine;
  SessionState state;
  Door door;
  PlayerTable players;

  Node(const std::filesystem::path& dir, std::string name) : door(state, machine.Local(), dir) {
    state.CommPort = "LOCAL";
    state.UserName = std::move(name);
    state.MinutesAllowed = 60;
    PrepareRecordTexts(state);
  }
};

struct RecordsTest : DoorTest {
  PlayerTable players;

  RecordsTest() {
    state.UserName = "JANE DOE";
    PrepareRecordTexts(state);
  }
  std::filesystem::path PlayerPath() const { return dir / "Player.$$$"; }
  void WritePlayers(const std::string& bytes) { WriteFile(PlayerPath(), bytes); }
  std::string PlayersFile() const { return ReadFile(PlayerPath()); }
};

// Three players of last week, one row per player.
inline constexpr const char* kThreePlayers =
    "12-01-1994\r\n"
    "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
    "JANE DOE,LUCKY JANE, 300, 212, 15,12-09-1994,B\r\n"
    "BO,BO, 700, 5, 5,12-10-1994,N\r\n";

// What the new player's set-up does: the caller's row gets the name, 1000 and today's date.
inline void Join(Door& door, PlayerTable& players, const std::string& alias) {
  PlayerRecord& row = players.Slot(static_cast<int>(door.s.PlayerIndex));
  row.Name = door.s.UserName;
  row.Alias = alias;
  row.Money = 1000;
  row.LastDate = std::string(kToday);
  door.s.Alias = alias;
}

// The failure code `action` ends with; 0 when it ends without one.
inline int FailureCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.code;
  }
  return 0;
}

// What an ANSI terminal of 80 columns and 25 rows shows after the bytes: each cell's glyph and
// colours. A cell nobody wrote holds glyph 0.
class AnsiScreen {
 public:
  struct Cell {
    char glyph = 0;
    int foreground = 37;
    int background = 40;
    bool bright = false;
  };

  void Feed(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const char c = bytes[at];
      if (c == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
        std::size_t end = at + 2;
        while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
        Sequence(bytes.substr(at + 2, end - at - 2), bytes[end]);
        at = end;
      } else if (c == '\r') {
        column_ = 1;
      } else if (c == '\n') {
        ++row_;
      } else {
        if (row_ >= 1 && row_ <= 25 && column_ >= 1 && column_ <= 80) {
          At(column_, row_) = Cell{c, foreground_, background_, bright_};
        }
        ++column_;
      }
    }
  }

  Cell& At(int column, int row) { return cells_.at(row - 1).at(column - 1); }
  // The glyphs of one row from column `first` to `last`.
  std::string Text(int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) text += At(column, row).glyph;
    return text;
  }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  void Sequence(std::string_view parameters, char final) {
    std::array<int, 8> numbers{};
    int count = 0;
    bool any = false;
    for (char c : parameters) {
      if (c >= '0' && c <= '9') {
        numbers[count] = numbers[count] * 10 + (c - '0');
        any = true;
      } else if (c == ';' && count < 7) {
        ++count;
      }
    }
    if (any || count > 0) ++count;
    auto first = [&](int fallback) { return count > 0 && numbers[0] > 0 ? numbers[0] : fallback; };
    switch (final) {
      case 'H':
        row_ = first(1);
        column_ = count > 1 && numbers[1] > 0 ? numbers[1] : 1;
        break;
      case 'C':
        column_ += first(1);
        break;
      case 'D':
        column_ -= first(1);
        break;
      case 'B':
        row_ += first(1);
        break;
      case 's':
        saved_ = {column_, row_};
        break;
      case 'u':
        column_ = saved_[0], row_ = saved_[1];
        break;
      case 'J':
        cells_ = {};
        break;
      case 'm':
        if (count == 0) Reset();
        for (int i = 0; i < count; ++i) {
          const int n = numbers[i];
          if (n == 0) Reset();
          if (n == 1) bright_ = true;
          if (n >= 30 && n <= 37) foreground_ = n;
          if (n >= 40 && n <= 47) background_ = n;
        }
        break;
      default:
        break;
    }
  }
  void Reset() {
    foreground_ = 37;
    background_ = 40;
    bright_ = false;
  }

  std::array<std::array<Cell, 80>, 25> cells_{};
  int row_ = 1, column_ = 1;
  std::array<int, 2> saved_{1, 1};
  int foreground_ = 37, background_ = 40;
  bool bright_ = false;
};

}  // namespace corvreel::testing
