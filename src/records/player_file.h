// The player file Player.$$$ as bytes. Line 1 is the date the month's file was started; every
// further line is one player, seven fields separated by commas, numbers with a sign blank:
//
//   JANE DOE,LUCKY JANE, 25300, 212, 15,12-10-1994,Y
//
// Lines end in CR LF. The reader takes line ends (CR LF, or LF alone as Linux editors write
// them) as field separators, like commas, and passes over blank lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/player_table.h"

namespace corvreel {

struct PlayerFile {
  bool has_date = false;  // false for a file with no bytes at all
  std::string date;       // the first field: the day the month's file was started
  PlayerTable table;      // the records in file order in slots 1, 2, 3 …; RankOrder not built
};

// Reads a player file. Every text field comes back safe (SanitiseName); a record whose name
// holds nothing safe is skipped, and so is a blank line. Money and spin counters below 0 read
// as 0. A file cut short inside a record throws the input-past-end
// failure (62); a 101st record throws the range failure (9) rather than lose a player.
PlayerFile ParsePlayerFile(std::string_view bytes);

// The first field of a player file, the file date; nothing when the file is empty.
std::optional<std::string> ReadFileDate(std::string_view bytes);

// One record as a line of the file, CR LF included.
std::string RecordLine(const PlayerRecord& record);

// The whole file: the date line, then every occupied slot in RankOrder.
std::string PlayerFileText(std::string_view file_date, const PlayerTable& players);

// A text file as the game copies it: line by line (a line ends at CR, CR LF or LF) up to the
// end-of-file byte, every line (the last one too) ended by CR LF.
std::string CopiedText(std::string_view bytes);

// The month of a date text: the number its first two characters spell, 0 when they spell none.
int MonthOf(std::string_view date);
// The year of a date text: the number after its second "-", 0 when there is none.
int YearOf(std::string_view date);

}  // namespace corvreel
