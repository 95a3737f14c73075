// What the fuzz targets share: a door on the fake machine in a game directory of its own, where
// the input is put as a file for the game to read as it reads the sysop's and the BBS's files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/fake/fake_platform.h"
#include "terminal/door.h"
#include "terminal/game_state.h"

namespace corvreel::fuzz {

// The input as bytes.
inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A game directory for this process, made once and removed at its end.
inline const std::filesystem::path& GameDir() {
  static const std::filesystem::path dir = [] {
    // In memory where there is such a folder: every input is written there as a file.
    const std::filesystem::path shared_memory = "/dev/shm";
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory(shared_memory, error)
                                           ? shared_memory
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "corvreel-fuzz-XXXXXX").string();
    std::filesystem::path made = mkdtemp(pattern.data());
    static const std::filesystem::path removed_at_exit = made;
    std::atexit([] { std::filesystem::remove_all(removed_at_exit); });
    return made;
  }();
  return dir;
}

inline void PutFile(std::string_view name, std::string_view bytes) {
  std::ofstream(GameDir() / std::string(name), std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh visit of a remote caller on the fake machine, in the game directory.
struct FuzzDoor {
  fake::FakeMachine machine;
  SessionState state;
  Door door{state, machine.Remote(), GameDir()};

  FuzzDoor() {
    state.CommPort = "COM2:";
    state.CSI = "\x1b[";
    state.LfCr = "\n\r";
    state.MinutesAllowed = 60;
  }
};

// Stops the fuzzer with a finding when a property of the game does not hold, naming the line of
// the property so that a finding says at once which one broke.
inline void Require(bool holds, std::source_location where = std::source_location::current()) {
  if (holds) return;
  std::fprintf(stderr, "property broken at %s:%u\n", where.file_name(),
               static_cast<unsigned>(where.line()));
  std::abort();
}

}  // namespace corvreel::fuzz
