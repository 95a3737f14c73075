// A door on a fake machine: scripted keys, a clock that moves when the game waits, and the exact
// bytes each screen received.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "terminal/door.h"
#include "terminal/game_state.h"

namespace corvreel::testing {

// Removes the directories handed out when the program ends with every test passed; a failed
// test's are left to look at.
inline void RemoveAtExitWhenPassed(const std::filesystem::path& dir) {
  static std::vector<std::filesystem::path> made;
  static const bool registered = [] {
    ::testing::UnitTest::GetInstance();  // made before the handler, so gone after it
    return std::atexit([] {
             if (::testing::UnitTest::GetInstance()->Failed()) return;
             std::error_code ignored;
             for (const auto& each : made) std::filesystem::remove_all(each, ignored);
           }) == 0;
  }();
  (void)registered;
  made.push_back(dir);
}

// A fresh game directory under the temporary folder, of this test and this test process alone
// (suites of several checkouts may run at once).
inline std::filesystem::path FreshDir(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string folder = "corvreel-" + std::to_string(getpid()) + "-" + info->test_suite_name() +
                       "-" + info->name() + "-" + name;
  // Parameterised tests' names have slashes; tables' case names have blanks.
  std::replace_if(
      folder.begin(), folder.end(), [](char c) { return c == '/' || c == ' '; }, '-');
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / folder;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  RemoveAtExitWhenPassed(dir);
  return dir;
}

// How many times `piece` stands in `text` (overlapping places count).
inline int Count(std::string_view text, std::string_view piece) {
  int found = 0;
  for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) {
    ++found;
  }
  return found;
}

// `text` with every `from` in it put as `to`.
inline std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A text file of `lines`, each ended by `end`, as a host writes a drop file.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A visit with a remote caller on COM2 unless the test makes it local.
struct DoorTest : ::testing::Test {
  fake::FakeMachine machine;
  SessionState state;
  std::filesystem::path dir = FreshDir("game");
  Door door{state, machine.Remote(), dir};

  DoorTest() {
    state.CommPort = "COM2:";
    state.MinutesAllowed = 60;
  }
  void MakeLocal() {
    state.CommPort = "LOCAL";
    door.io.link = nullptr;
  }
  // What each screen has received so far (after sending what the door gathered).
  std::string Caller() {
    door.Flush();
    return machine.link.sent;
  }
  std::string Console() {
    door.Flush();
    return machine.console.shown;
  }
  void Forget() {
    door.Flush();
    machine.link.sent.clear();
    machine.console.shown.clear();
  }
};

}  // namespace corvreel::testing
