// The player records in memory: one row per player of this month's player file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvreel {

inline constexpr int kPlayerSlots = 100;

struct PlayerRecord {
  std::string Name;        // the caller's full name from the drop file; the lookup key
  std::string Alias;       // the name shown on the scoreboard, at most 20 characters
  std::int32_t Money = 0;  // cash on hand plus bank balance at the end of the last visit
  float SpinsTotal = 0;    // spins since the player joined this month's file
  float SpinsToday = 0;    // spins on LastDate
  std::string LastDate;    // "MM-DD-YYYY" of the last recorded play
  std::string SoundMode;   // "Y", "B" or "N"
  bool Empty() const { return Name.empty(); }
};

struct PlayerTable {
  std::array<PlayerRecord, kPlayerSlots> Slots;        // slot k is Slots[k - 1]
  std::array<std::int16_t, kPlayerSlots> RankOrder{};  // slot numbers, richest first

  PlayerRecord& Slot(int number) { return Slots.at(static_cast<std::size_t>(number - 1)); }
  const PlayerRecord& Slot(int number) const {
    return Slots.at(static_cast<std::size_t>(number - 1));
  }

  // Occupied slots: they run from slot 1 up to the first empty one.
  int Count() const;
  // The last occupied slot whose Name is `name`, or 0. A later record of the same name wins,
  // as it always has when the file held two.
  int Find(std::string_view name) const;
};

// Rebuilds RankOrder, richest first, by the game's own gapped insertion sort. Its gaps depend on
// the 100 slots, not on the number of players, and it moves players of equal Money about: the
// order of ties on the scoreboard and in the file is the one this sort leaves.
void SortRankOrder(PlayerTable& players);

}  // namespace corvreel
