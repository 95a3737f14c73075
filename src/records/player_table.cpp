/*
 * Counts occupied slots, finds a player by name among them, and ranks all 100 slots by Money,
 * empty ones included.
 */
#include "records/player_table.h"

#include <utility>

namespace corvreel {

int PlayerTable::Count() const {
  int count = 0;
  while (count < kPlayerSlots && !Slots[static_cast<std::size_t>(count)].Empty()) ++count;
  return count;
}

int PlayerTable::Find(std::string_view name) const {
  int found = 0;
  const int count = Count();
  // Only the first Count slots are searched, so a record past an empty slot is never found.
  for (int slot = 1; slot <= count; ++slot) {
    if (Slot(slot).Name == name) found = slot;
  }
  return found;
}

void SortRankOrder(PlayerTable& players) {
  auto& order = players.RankOrder;
  auto money = [&](int position) { return players.Slot(order[position - 1]).Money; };
  for (int k = 1; k <= kPlayerSlots; ++k) order[k - 1] = static_cast<std::int16_t>(k);
  for (int gap = kPlayerSlots / 2; gap > 0; gap /= 2) {
    for (int i = 1; i <= kPlayerSlots - gap; ++i) {
      int j = i;
      // Equal Money ends the walk; the break keeps j at 1 or above.
      while (money(j) < money(j + gap)) {
        std::swap(order[j - 1], order[j + gap - 1]);
        if (j - gap < 1) break;
        j -= gap;
      }
    }
  }
}

}  // namespace corvreel
