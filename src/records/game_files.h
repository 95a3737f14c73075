// The records' files in the game directory and the lock that nodes share them by.
#pragma once

#include <filesystem>
#include <optional>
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

// How long a node waits for another node's hold on the player file. A save holds it for a few
// milliseconds; a holder that keeps it this long has hung.
inline constexpr int kLockWaitSeconds = 30;
// A waiting node tries again after a pause drawn at random between kLockRetryMin and a longest
// pause (seconds): short, so that a node gets its turn soon after the holder lets go, and at
// random, so that the waiting nodes do not try in step. The longest pause shrinks from
// kLockRetryMax, halved after kLockAging of waiting, down to kLockRetryOldest: nodes that have
// waited longer try more often, and so mostly come first.
inline constexpr double kLockRetryMin = 0.002;
inline constexpr double kLockRetryMax = 0.020;
inline constexpr double kLockRetryOldest = 0.004;
inline constexpr double kLockAging = 0.050;

// One visit per player at a time: the player's own byte of the lock file, found from a hash of
// the name (so that two players never share one), held for the whole visit and let go by the
// kernel however the node ends. Nothing when another node holds it: the player is in a visit
// there. Never waits, so other players are never held up by it.
std::optional<RecordLock> LockPlayersVisit(const Door& door, std::string_view name);

// Where the game's file of that name is: the file already there, whatever the case of its name,
// or else a new file under exactly that name.
std::filesystem::path GamePath(const Door& door, std::string_view name);

// How a node waits for the lock, up to kLockWaitSeconds either way: a caller who hung up loses no
// play to another node's long save. In a visit it waits in the door's pauses; after a hang-up
// asleep on the clock, for the caller's line is gone, the sysop's keys looked at after each
// pause (F2 ends the program there too, nothing saved).
enum class LockWait { kInVisit, kAfterHangUp };

// Takes the player file's lock. While another node holds it, or other nodes were already waiting
// for it, stands among the waiting nodes and tries again after short pauses of random length on
// the door's clock. Past the wait's bound it throws the permission-denied failure, which is
// fatal. With the lock taken, sweeps away the temporary files that a node killed in the middle
// of replacing a file left behind.
RecordLock LockPlayerFile(Door& door, LockWait wait = LockWait::kInVisit);

}  // namespace corvreel
