#include "records/players.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "records/board_files.h"
#include "records/game_files.h"
#include "records/player_file.h"
#include "records/sanitise.h"

namespace corvreel {
namespace {

constexpr std::int32_t kStartingMoney = 1000;

// The caller's slot number, when PlayerIndex names one.
int CallersSlot(const SessionState& s) {
  const int slot = static_cast<int>(s.PlayerIndex);
  return slot >= 1 && slot <= kPlayerSlots ? slot : 0;
}

// The caller's slot when it holds the caller's own record (`name`, made safe), else 0: a slot
// number from an older read may now hold somebody else.
int OwnSlot(const SessionState& s, const PlayerTable& players, const std::string& name) {
  const int slot = CallersSlot(s);
  const bool own = slot > 0 && !name.empty() && SanitiseName(players.Slot(slot).Name) == name;
  return own ? slot : 0;
}

[[noreturn]] void NoRoomFor(const std::string& name) {
  throw Failure(code::kOutOfRange, std::string(files::kPlayers),
                "Player.$$$ already holds 100 players: no room for " + name);
}

// The player file as it stands now; a missing file reads as an empty one when `missing_is_empty`.
PlayerFile ReadPlayers(Door& door, bool missing_is_empty) {
  door.s.CurrentFile = std::string(files::kPlayers);
  const auto path = FindFile(door.dir, files::kPlayers);
  if (!path) {
    if (missing_is_empty) return {};
    ThrowFileNotFound(door.dir, files::kPlayers);  // a folder there is named as one
  }
  return ParsePlayerFile(ReadWholeFile(*path, std::string(files::kPlayers)));
}

// Puts a freshly read file into the table, keeping the caller's own record as this visit has it
// (a slot number from an older read may now hold somebody else).
void TakeFile(Door& door, PlayerTable& players, PlayerFile file) {
  SessionState& s = door.s;
  if (file.has_date) s.PlayerFileDate = file.date;
  const std::string name = SanitiseName(s.UserName);
  const int found = name.empty() ? 0 : file.table.Find(name);

  if (!s.PlayerLoaded) {
    players = std::move(file.table);
    // A record without an alias is a slot taken by a visit whose initiation never ended: the
    // caller's own, and the caller is still new.
    if (found > 0 && !players.Slot(found).Alias.empty()) {
      const PlayerRecord& record = players.Slot(found);
      s.IsNewPlayer = 0;
      s.Alias = record.Alias;
      s.Cash = record.Money;
      s.SpinsTotal = record.SpinsTotal;
      s.SpinsToday = record.SpinsToday;
      s.LastPlayDate = record.LastDate;
      s.SoundMode = record.SoundMode;
    }
    const int slot = found > 0 ? found : players.Count() + 1;
    if (slot > kPlayerSlots) NoRoomFor(name);
    s.PlayerIndex = static_cast<float>(slot);
    s.PlayerLoaded = true;
    return;
  }

  PlayerRecord own;
  if (const int slot = OwnSlot(s, players, name); slot > 0) {
    own = players.Slot(slot);
    own.Name = name;
  }
  players = std::move(file.table);
  int slot = found;
  if (slot == 0) {
    slot = players.Count() + 1;
    if (slot > kPlayerSlots) NoRoomFor(name);
  }
  if (!own.Empty()) players.Slot(slot) = own;
  s.PlayerIndex = static_cast<float>(slot);
}

// What CopyTextFile writes: the source's lines, each ended by CR LF. A missing source ends the
// program with a note to the sysop.
std::string CopyOfTextFile(Door& door, std::string_view source) {
  const auto from = FindFile(door.dir, source);
  if (!from) {
    door.LocalLine("No " + std::string(source) + " in this directory. Terminating..");
    door.EndProgram(1);
  }
  door.s.CurrentFile = std::string(source);
  return CopiedText(ReadWholeFile(*from, door.s.CurrentFile));
}

// A player file's records in rank order; nothing for a file too damaged to read, which has no
// board to show.
std::optional<PlayerTable> RankedTable(std::string_view file) {
  try {
    PlayerFile read = ParsePlayerFile(file);
    SortRankOrder(read.table);
    return std::move(read.table);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

void CopyTextFile(Door& door, std::string_view source, std::string_view destination) {
  if (source.empty()) return;
  const std::string copy = CopyOfTextFile(door, source);
  door.s.CurrentFile = std::string(destination);
  WriteFileAtomically(GamePath(door, destination), copy, door.s.CurrentFile);
}

void RefuseWhatIsNoPlayerFile(Door& door) {
  for (const std::string_view name : {files::kPlayers, files::kLock}) {
    // An ordinary file is found at once; the letter cases are only looked through without one.
    if (FindFile(door.dir, name) || NotAnOrdinaryFile(door.dir, name).empty()) continue;
    door.s.CurrentFile = std::string(name);
    ThrowFileNotFound(door.dir, name);
  }
}

void EnsurePlayerFile(Door& door) {
  door.s.CurrentFile = std::string(files::kPlayers);
  std::string copy;
  {
    const RecordLock lock = LockPlayerFile(door);
    if (!FindFile(door.dir, files::kPlayers)) {
      door.LocalLine("Cannot find a Player.$$$ File. Creating one..");
      WriteFileAtomically(door.dir / std::string(files::kPlayers), "",
                          std::string(files::kPlayers));
    }
    copy = CopyOfTextFile(door, files::kPlayers);
  }
  // Written and flushed beside its place with the lock free, so that no node waits for the disk
  // on another's backup; renamed into place under the lock, and only while the player file
  // still holds what was copied, so that a later visit's copy is never replaced by an earlier
  // one's. The folder's flush comes after the lock goes again.
  door.s.CurrentFile = std::string(files::kBackup);
  PreparedFile backup(GamePath(door, files::kBackup), copy, door.s.CurrentFile);
  {
    const RecordLock lock = LockPlayerFile(door);
    if (CopyOfTextFile(door, files::kPlayers) != copy) return;
    door.s.CurrentFile = std::string(files::kBackup);
    backup.Install();
  }
  backup.FlushFolder();
}

void MonthlyRollover(Door& door, PlayerTable& players) {
  SessionState& s = door.s;
  s.Bet = 0;
  s.Cash = kStartingMoney;
  s.CurrentFile = std::string(files::kPlayers);
  // Held across the test and the roll-over: a node starting at the same moment waits, then
  // finds the new month already in the file.
  const RecordLock lock = LockPlayerFile(door);
  const std::filesystem::path path = GamePath(door, files::kPlayers);
  if (!FindFile(door.dir, files::kPlayers)) {
    WriteFileAtomically(path, "", std::string(files::kPlayers));
  }
  s.IsNewPlayer = 1;
  const std::string today = door.io.clock.DateText();
  const auto file_date = ReadFileDate(ReadWholeFile(path, std::string(files::kPlayers)));
  s.PlayerFileDate = file_date ? *file_date : today;
  // The month and its year: a file started in this month of an earlier year is a board left
  // idle since, and rolls over like any other month's.
  if (MonthOf(s.PlayerFileDate) == MonthOf(today) && YearOf(s.PlayerFileDate) == YearOf(today)) {
    return;
  }

  // The new month's Player.$$$ is written last, each file before it whole on the disk: a power
  // cut at any point before it leaves last month's file in place, and the next start turns the
  // month again from it; after it, every other file of the turn is already there.
  const std::string last_month = CopyOfTextFile(door, files::kPlayers);
  const std::optional<PlayerTable> last_board = RankedTable(last_month);
  s.CurrentFile = std::string(files::kLastMonthPlayers);
  WriteFileAtomically(GamePath(door, files::kLastMonthPlayers), last_month, s.CurrentFile);
  // Last month's board from last month's players as the month ended, whatever board was written
  // last (a caller who hung up was saved after it); this month's boards start empty.
  WriteLastMonthBoard(door, last_board ? *last_board : PlayerTable{});
  players = PlayerTable{};
  WriteBoards(door, players);
  s.CurrentFile = std::string(files::kPlayers);
  WriteFileAtomically(path, today + "\r\n", std::string(files::kPlayers));
  s.PlayerFileDate = today;
}

bool LoadPlayers(Door& door, PlayerTable& players) {
  SessionState& s = door.s;
  if (s.PlayerLoaded) {
    TakeFile(door, players, ReadPlayers(door, false));
    return true;
  }
  // The first load holds the lock: a new caller's slot is taken before another node can take
  // it, as the first save would take it.
  s.CurrentFile = std::string(files::kPlayers);
  const RecordLock lock = LockPlayerFile(door);
  PlayerFile file = ReadPlayers(door, false);
  const std::string name = SanitiseName(s.UserName);
  const bool known = !name.empty() && file.table.Find(name) > 0;
  if (!known && file.table.Count() >= kPlayerSlots) return false;
  TakeFile(door, players, std::move(file));
  if (known || name.empty()) return true;

  PlayerRecord& seat = players.Slot(static_cast<int>(s.PlayerIndex));
  seat = PlayerRecord{};
  seat.Name = name;
  seat.Money = kStartingMoney;
  seat.LastDate = door.io.clock.DateText();
  SortRankOrder(players);
  if (s.PlayerFileDate.empty()) s.PlayerFileDate = seat.LastDate;
  s.CurrentFile = std::string(files::kPlayers);
  WriteFileAtomically(GamePath(door, files::kPlayers), PlayerFileText(s.PlayerFileDate, players),
                      s.CurrentFile);
  return true;
}

void ApplyNewDay(Door& door, PlayerTable& players) {
  SessionState& s = door.s;
  if (s.LastPlayDate == door.io.clock.DateText()) return;
  if (s.Cash < kStartingMoney) s.Cash = kStartingMoney;
  s.SpinsToday = 0;
  if (const int slot = CallersSlot(s); slot > 0) players.Slot(slot).SpinsToday = 0;
}

void RankPlayers(Door& door, PlayerTable& players) {
  const SessionState& s = door.s;
  const std::string name = SanitiseName(s.UserName);
  // Only a slot that holds the caller's own record gets the caller's values.
  if (const int slot = OwnSlot(s, players, name); slot > 0) {
    PlayerRecord& record = players.Slot(slot);
    record.Name = name;
    record.Alias = SanitiseName(s.Alias);
    record.SpinsTotal = s.SpinsTotal;
    record.SpinsToday = s.SpinsToday;
    // Held at the largest sum the record can store instead of wrapping round to a debt.
    const std::int64_t total = std::int64_t{s.BankBalance} + s.Cash;
    record.Money = static_cast<std::int32_t>(
        std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
    record.SoundMode = SanitiseName(s.SoundMode);
  }
  SortRankOrder(players);
}

namespace {

void Save(Door& door, PlayerTable& players, LockWait wait) {
  SessionState& s = door.s;
  if (!s.PlayerLoaded) return;
  s.CurrentFile = std::string(files::kPlayers);
  std::optional<RecordLock> lock(LockPlayerFile(door, wait));
  TakeFile(door, players, ReadPlayers(door, true));
  RankPlayers(door, players);
  const std::string today = door.io.clock.DateText();
  for (PlayerRecord& record : players.Slots) {
    if (!record.Empty() && record.LastDate != today) record.SpinsToday = 0;
  }
  if (s.PlayerFileDate.empty()) s.PlayerFileDate = today;
  s.CurrentFile = std::string(files::kPlayers);
  WriteFileAtomically(GamePath(door, files::kPlayers), PlayerFileText(s.PlayerFileDate, players),
                      s.CurrentFile);
  // The month's boards from the table just saved, still under the lock: a node that saves after
  // this one writes them after it too, so they always show what the file holds.
  WriteBoards(door, players);
}

}  // namespace

void SavePlayers(Door& door, PlayerTable& players) {
  Save(door, players, LockWait::kInVisit);
}

void SaveAfterHangUp(Door& door, PlayerTable& players) {
  Save(door, players, LockWait::kAfterHangUp);
}

void WriteBoardsAsFileHolds(Door& door) {
  door.s.CurrentFile = std::string(files::kPlayers);
  const RecordLock lock = LockPlayerFile(door);
  PlayerFile file = ReadPlayers(door, true);
  SortRankOrder(file.table);
  WriteBoards(door, file.table);
}

}  // namespace corvreel
