// The records' files in the game directory and the lock that nodes share them by.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/record_lock.h"
#include "terminal/door.h"

namespace corvreel {

namespace files {
inline constexpr std::string_view kPlayers = "Player.$$$";
inline constexpr std::string_view kBackup = "Player.$BU";
inline constexpr std::string_view kLastMonthPlayers = "player.LMO";
inline constexpr std::string_view kBoard = "BLTG.";
inline constexpr std::string_view kBoardText = "BLT.";
inline constexpr std::string_view kLastMonthBoard = "BLTG.LMO";
inline constexpr std::string_view kLock = "Player.LCK";
}  // namespace files

// How long a node waits for another node's hold on the player file, in one-second steps. A save
// holds it for a few milliseconds; a holder that keeps it this long has hung.
inline constexpr int kLockWaitSeconds = 30;

// Where the game's file of that name is: the file already there, whatever the case of its name,
// or else a new file under exactly that name.
std::filesystem::path GamePath(const Door& door, std::string_view name);

// Takes the player file's lock, trying again every second on the door's clock while another node
// holds it. Past kLockWaitSeconds it throws the permission-denied failure, which is fatal.
RecordLock LockPlayerFile(Door& door);

}  // namespace corvreel
