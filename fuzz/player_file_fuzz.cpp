// The player file: what reads is a table of safe records, and what is saved from it reads back
// the same. A file that cannot be read fails only as cut short (62) or as too many players (9).
#include <cmath>

#include "fuzz_door.h"
#include "platform/failure.h"
#include "records/player_file.h"
#include "records/sanitise.h"

using namespace corvreel;

namespace {

bool Safe(std::string_view text) {
  return SanitiseName(text) == text;
}

// Counters are whole numbers as the game writes them; a fraction put in by hand is written with
// seven digits, as the game writes single-precision numbers, and may come back that close.
bool SameCounter(float a, float b) {
  return std::fabs(a - b) <= 1e-6f * std::fabs(a) + 1e-6f;
}

bool SameRecord(const PlayerRecord& a, const PlayerRecord& b) {
  return a.Name == b.Name && a.Alias == b.Alias && a.Money == b.Money &&
         SameCounter(a.SpinsTotal, b.SpinsTotal) && SameCounter(a.SpinsToday, b.SpinsToday) &&
         a.LastDate == b.LastDate && a.SoundMode == b.SoundMode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  try {
    // The month test reads only the file date; blanks up to the end are a file cut short.
    if (const auto date = ReadFileDate(bytes)) {
      fuzz::Require(MonthOf(*date) >= 0 && MonthOf(*date) <= 99);
      fuzz::Require(YearOf(*date) >= 0 && YearOf(*date) <= 9999);
    }
  } catch (const Failure& failure) {
    fuzz::Require(failure.code == code::kInputPastEnd);
  }
  const std::string copy = CopiedText(bytes);
  fuzz::Require(CopiedText(copy) == copy);  // a copy of a copy changes nothing

  PlayerFile file;
  try {
    file = ParsePlayerFile(bytes);
  } catch (const Failure& failure) {
    fuzz::Require(failure.code == code::kInputPastEnd || failure.code == code::kOutOfRange);
    return 0;
  }
  const int count = file.table.Count();
  for (int slot = 1; slot <= kPlayerSlots; ++slot) {
    const PlayerRecord& record = file.table.Slot(slot);
    fuzz::Require(slot <= count ? !record.Empty() : record.Empty());
    fuzz::Require(Safe(record.Name) && Safe(record.Alias) && Safe(record.LastDate) &&
                  Safe(record.SoundMode));
    fuzz::Require(record.Money >= 0 && record.SpinsTotal >= 0 && record.SpinsToday >= 0);
  }

  // Saved and read again: the same players, and the same file once more.
  SortRankOrder(file.table);
  const std::string date = file.has_date ? file.date : "12-10-1994";
  const std::string saved = PlayerFileText(date, file.table);
  PlayerFile again = ParsePlayerFile(saved);
  fuzz::Require(again.table.Count() == count);
  for (int rank = 1; rank <= count; ++rank) {
    const int slot = file.table.RankOrder[static_cast<std::size_t>(rank - 1)];
    fuzz::Require(SameRecord(again.table.Slot(rank), file.table.Slot(slot)));
  }
  SortRankOrder(again.table);
  fuzz::Require(PlayerFileText(again.date, again.table) == saved);
  return 0;
}
