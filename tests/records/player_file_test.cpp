/*
 * Tests how the player file is read and written. ParsePlayerFile turns bytes into a date line and
 * a PlayerTable. RecordLine and PlayerFileText write the table back, in the table's RankOrder as
 * SortRankOrder sets it. SanitiseName, CopiedText, MonthOf and YearOf are also checked.
 * ExpectReadsSafely puts the pieces together: it parses damaged bytes, checks each stored field
 * against the same rules SanitiseName keeps, then writes, reads and writes again and compares the
 * two texts.
 */
#include "records/player_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "records/player_table.h"
#include "records/sanitise.h"

namespace corvreel {
namespace {

// Arguments follow the record's field order: name, alias, money, spins in all, spins today, last
// date, sound mode.
PlayerRecord Record(std::string name, std::string alias, std::int32_t money, float total,
                    float today, std::string date, std::string sound) {
  return PlayerRecord{std::move(name), std::move(alias), money,           total,
                      today,           std::move(date),  std::move(sound)};
}

// Returns the code of the Failure that ParsePlayerFile throws, or 0 when the bytes parse; any
// other exception escapes and gtest reports the test as failed.
int FailureCode(std::string_view bytes) {
  try {
    ParsePlayerFile(bytes);
  } catch (const Failure& failure) {
    return failure.code;
  }
  return 0;
}

// Each case checks both ways: the line RecordLine writes, and that parsing it behind a date line
// stores it in slot 1 alone, with every field intact.
TEST(PlayerFile, RecordLinesCarryASignBlankBeforeEveryNumberNotBelowZero) {
  struct {
    PlayerRecord record;
    const char* line;
  } cases[] = {
      {Record("JANE DOE", "LUCKY JANE", 25300, 212, 15, "12-10-1994", "Y"),
       "JANE DOE,LUCKY JANE, 25300, 212, 15,12-10-1994,Y\r\n"},
      {Record("BROKE BOB", "BOB", 0, 0, 0, "12-09-1994", "N"),
       "BROKE BOB,BOB, 0, 0, 0,12-09-1994,N\r\n"},
      {Record("RICH", "R", 2147483647, 16777216, 3, "01-31-1995", "B"),
       "RICH,R, 2147483647, 16777216, 3,01-31-1995,B\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordLine(c.record), c.line);
    // The first line of a file is its date, not a record, so a date line goes first or the record
    // would be read as the date.
    const PlayerFile file = ParsePlayerFile(std::string("12-01-1994\r\n") + c.line);
    const PlayerRecord& back = file.table.Slot(1);
    EXPECT_EQ(back.Name, c.record.Name);
    EXPECT_EQ(back.Alias, c.record.Alias);
    EXPECT_EQ(back.Money, c.record.Money);
    EXPECT_EQ(back.SpinsTotal, c.record.SpinsTotal);
    EXPECT_EQ(back.SpinsToday, c.record.SpinsToday);
    EXPECT_EQ(back.LastDate, c.record.LastDate);
    EXPECT_EQ(back.SoundMode, c.record.SoundMode);
    EXPECT_TRUE(file.table.Slot(2).Empty());
  }
}

// B has 9 against A's 5, so SortRankOrder puts B first, and PlayerFileText writes the lines in
// that rank order, not in slot order.
TEST(PlayerFile, FileIsTheDateLineThenTheRecordsInRankOrder) {
  PlayerTable table;
  table.Slot(1) = Record("A", "AA", 5, 1, 0, "12-10-1994", "Y");
  table.Slot(2) = Record("B", "BB", 9, 2, 1, "12-10-1994", "N");
  SortRankOrder(table);
  EXPECT_EQ(PlayerFileText("12-01-1994", table),
            "12-01-1994\r\nB,BB, 9, 2, 1,12-10-1994,N\r\nA,AA, 5, 1, 0,12-10-1994,Y\r\n");
}

// Traced: "  AL " reads "AL", "A\tL" reads "AL", "7.0" reads 7, " 2X" stops at X and reads 2,
// "1E3" reads 1000, and the empty date field stays empty.
TEST(PlayerFile, ReadsFieldsWithLineEndsAsSeparators) {
  // Blanks before a field are skipped and blanks after it kept; TAB inside is dropped; the last
  // record may lack its line end; a number is read as far as it goes.
  const PlayerFile file =
      ParsePlayerFile("12-01-1994\r\n  AL ,A\tL,  300,7.0, 2X,12-10-1994,Y\r\nBO,B,1E3,0,0,,N");
  EXPECT_TRUE(file.has_date);
  EXPECT_EQ(file.date, "12-01-1994");
  EXPECT_EQ(file.table.Slot(1).Name, "AL");
  EXPECT_EQ(file.table.Slot(1).Alias, "AL");
  EXPECT_EQ(file.table.Slot(1).Money, 300);
  EXPECT_EQ(file.table.Slot(1).SpinsTotal, 7);
  EXPECT_EQ(file.table.Slot(1).SpinsToday, 2);
  EXPECT_EQ(file.table.Slot(2).Money, 1000);
  EXPECT_EQ(file.table.Slot(2).LastDate, "");
  EXPECT_EQ(file.table.Count(), 2);
}

TEST(PlayerFile, LfLineEndsReadAsCrLf) {
  // A file saved by a Linux editor: every LF alone ends a line, and so does the CR of an old one.
  const std::string saved =
      "12-01-1994\r\nJANE DOE,LUCKY JANE, 25300, 212, 15,12-10-1994,Y\r\n"
      "BO,BO, 700, 5, 5,12-10-1994,N\r\nAL,ACE, 9000, 40, 0,12-08-1994,B\r\n";
  for (const char* bytes : {
           "12-01-1994\nJANE DOE,LUCKY JANE, 25300, 212, 15,12-10-1994,Y\n"
           "BO,BO, 700, 5, 5,12-10-1994,N\nAL,ACE, 9000, 40, 0,12-08-1994,B\n",
           "12-01-1994\r\nJANE DOE,LUCKY JANE, 25300, 212, 15,12-10-1994,Y\n"
           "BO,BO, 700, 5, 5,12-10-1994,N\r\nAL,ACE, 9000, 40, 0,12-08-1994,B",
       }) {
    PlayerFile file = ParsePlayerFile(bytes);
    EXPECT_EQ(file.date, "12-01-1994");
    ASSERT_EQ(file.table.Count(), 3);
    EXPECT_EQ(file.table.Slot(1).SoundMode, "Y");
    EXPECT_EQ(file.table.Slot(2).Name, "BO");
    EXPECT_EQ(file.table.Slot(3).SoundMode, "B");
    // Written back in the game's own form: CR LF line ends.
    for (int i = 0; i < kPlayerSlots; ++i)
      file.table.RankOrder[i] = static_cast<std::int16_t>(i + 1);
    EXPECT_EQ(PlayerFileText(file.date, file.table), saved);
  }
}

// Traced: "-0.4" also reads 0, and a far negative "-1E9" for today's spins is held at 0 like a
// small one.
TEST(PlayerFile, DebtsAndCountersBelowZeroReadAsZero) {
  // The game never stores less than 0; a hand-edited debt would lock the caller in the bank,
  // and spins below 0 today would be extra spins.
  struct {
    const char* fields;  // money, spins in all, spins today
    std::int32_t money;
    float total, today;
  } cases[] = {
      {"-250, 10, -20", 0, 10, 0},
      {" -1,-3, 4", 0, 0, 4},
      {"-0.4, 5, 5", 0, 5, 5},
      {" 12, 3, -1E9", 12, 3, 0},
  };
  for (const auto& c : cases) {
    const PlayerFile file =
        ParsePlayerFile(std::string("12-01-1994\r\nA,A,") + c.fields + ",12-10-1994,Y\r\n");
    const PlayerRecord& record = file.table.Slot(1);
    EXPECT_EQ(record.Money, c.money) << c.fields;
    EXPECT_EQ(record.SpinsTotal, c.total) << c.fields;
    EXPECT_EQ(record.SpinsToday, c.today) << c.fields;
  }
}

// Traced: " 2.5" reads 2 and " 3.5" reads 4; "1D3" takes D as the exponent mark, like E, giving
// 1000; anything past 2147483647 is held at that value.
TEST(PlayerFile, MoneyIsReadAsTheGameReadsNumbers) {
  // Halves round to even; a number above the range of 32 bits is held at its largest amount.
  struct {
    const char* field;
    std::int32_t money;
  } cases[] = {
      {" 250", 250},
      {" 007", 7},
      {"+12", 12},
      {" 2.5", 2},
      {" 3.5", 4},
      {"1D3", 1000},
      {" 2147483648", 2147483647},
      {" 99999999999", 2147483647},
      {" 12345678901234567890", 2147483647},
  };
  for (const auto& c : cases) {
    const PlayerFile file =
        ParsePlayerFile(std::string("12-01-1994\r\nA,A,") + c.field + ", 1, 0,12-10-1994,Y\r\n");
    EXPECT_EQ(file.table.Slot(1).Money, c.money) << c.field;
  }
}

TEST(PlayerFile, BlankLinesArePassedOver) {
  // Blank lines, with or without blanks on them, among the records and after the last.
  const PlayerFile file = ParsePlayerFile(
      "12-01-1994\r\nA,A, 1, 1, 0,12-10-1994,Y\r\n\r\n  \r\n\nB,B, 2, 1, 0,12-10-1994,Y\r\n"
      "\t\r\nC,C, 3, 1, 0,12-10-1994,Y\r\n\r\n");
  ASSERT_EQ(file.table.Count(), 3);
  EXPECT_EQ(file.table.Slot(1).Name, "A");
  EXPECT_EQ(file.table.Slot(2).Name, "B");
  EXPECT_EQ(file.table.Slot(3).Name, "C");
  EXPECT_EQ(file.table.Slot(3).Money, 3);
}

// A 0x1A byte at the start ends the input there, so even the third text, which has a date after
// it, reads as empty, and ReadFileDate finds no date.
TEST(PlayerFile, EmptyFileHasNoDateAndNoPlayers) {
  for (const char* bytes : {"", "\x1a",
                            "\x1a"
                            "12-01-1994\r\n"}) {
    const PlayerFile file = ParsePlayerFile(bytes);
    EXPECT_FALSE(file.has_date);
    EXPECT_EQ(file.table.Count(), 0);
    EXPECT_FALSE(ReadFileDate(bytes).has_value());
  }
  // With no 0x1A first, ReadFileDate returns the first line without parsing the records.
  EXPECT_EQ(ReadFileDate("11-28-1994\r\nA,A, 1, 1, 0,11-28-1994,Y\r\n"), "11-28-1994");
}

// A record cut short after its money field, or blanks left after the last record, throws
// kInputPastEnd rather than storing a partial record.
TEST(PlayerFile, ShortLastRecordIsInputPastEnd) {
  EXPECT_EQ(FailureCode("12-01-1994\r\nA,A, 1, 1, 0,12-10-1994,Y\r\nB,B, 25\r\n"),
            code::kInputPastEnd);
  EXPECT_EQ(FailureCode("12-01-1994\r\nB,B, 25, 1, 0,12-10-1994,Y\r\n   "), code::kInputPastEnd);
}

TEST(PlayerFile, LaterRecordOfTheSameNameIsFound) {
  const PlayerFile file = ParsePlayerFile(
      "12-01-1994\r\nA,FIRST, 1, 1, 0,12-10-1994,Y\r\nB,B, 2, 1, 0,12-10-1994,Y\r\n"
      "A,SECOND, 3, 1, 0,12-10-1994,Y\r\n");
  // Find returns the later of the two "A" records, slot 3, and 0 for a name that no record has.
  EXPECT_EQ(file.table.Find("A"), 3);
  EXPECT_EQ(file.table.Slot(3).Alias, "SECOND");
  EXPECT_EQ(file.table.Find("C"), 0);
}

// Builds a date line and then `players` records named P1, P2 and so on, each with the same fields.
std::string FileOf(int players) {
  std::string bytes = "12-01-1994\r\n";
  for (int i = 1; i <= players; ++i) {
    bytes += "P" + std::to_string(i) + ",A, 10, 1, 0,12-10-1994,Y\r\n";
  }
  return bytes;
}

// 100 records fill the table; one more throws kOutOfRange instead of being dropped.
TEST(PlayerFile, MoreThanAHundredRecordsIsTheRangeFailure) {
  EXPECT_EQ(ParsePlayerFile(FileOf(100)).table.Count(), 100);
  EXPECT_EQ(FailureCode(FileOf(101)), code::kOutOfRange);
}

// Each output is sanitised again and must come back unchanged. Traced: comma, quote, ESC, CR, LF,
// TAB, 0x1A and DEL each become one blank, blanks at either end are trimmed, and bytes from 128 up
// are kept.
TEST(Sanitise, MakesNamesSafeTheSameWayEveryTime) {
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"JANE DOE", "JANE DOE"},
      {"DOE, JANE", "DOE  JANE"},
      {"\"BIG\" AL", "BIG  AL"},
      {"EVIL\x1b[2JNAME", "EVIL [2JNAME"},
      {"LINE\r\nBREAK", "LINE  BREAK"},
      {"  PADDED  ", "PADDED"},
      {"TAB\tEOF\x1a"
       "DEL\x7f",
       "TAB EOF DEL"},
      {"\x80\x9a\xe1 OK", "\x80\x9a\xe1 OK"},  // code page 437 letters stay
      {",\"\r\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SanitiseName(c.in), c.out) << c.in;
    EXPECT_EQ(SanitiseName(c.out), c.out) << c.in;
  }
}

TEST(PlayerFile, UnsafeBytesInTheFileNeverComeBack) {
  // ESC becomes a blank even in the date line, and the record named only ESC is dropped, so NEXT
  // moves up to slot 2.
  const PlayerFile file = ParsePlayerFile(
      "\x1b[31m12-01-1994\r\nEVIL\x1b[5m,AL\x07IAS, 1, 1, 0,12-10\x1b"
      "H-1994,Y\x1b\r\n"
      "\x1b,GHOST, 5, 1, 0,12-10-1994,Y\r\nNEXT,N, 2, 1, 0,12-10-1994,N\r\n");
  EXPECT_EQ(file.date, "[31m12-01-1994");
  EXPECT_EQ(file.table.Slot(1).Name, "EVIL [5m");
  EXPECT_EQ(file.table.Slot(1).Alias, "AL IAS");
  EXPECT_EQ(file.table.Slot(1).LastDate, "12-10 H-1994");
  EXPECT_EQ(file.table.Slot(1).SoundMode, "Y");
  // A record whose name is nothing but unsafe bytes cannot be stored; the rest still are.
  EXPECT_EQ(file.table.Slot(2).Name, "NEXT");
  EXPECT_EQ(file.table.Count(), 2);
}

// Mirrors SanitiseName's output: no byte below 32, no DEL, comma or quote, and no blank at either
// end; an empty text passes.
bool Clean(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == ',' || c == '"') return false;
  }
  return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

// Every damaged file either reads into a table of safe records or fails with the input-past-end
// or range failure; nothing else escapes, and what is read writes back into a file that reads
// the same.
void ExpectReadsSafely(std::string_view bytes) {
  PlayerFile file;
  try {
    file = ParsePlayerFile(bytes);
  } catch (const Failure& failure) {
    EXPECT_TRUE(failure.code == code::kInputPastEnd || failure.code == code::kOutOfRange)
        << failure.code;
    return;
  }
  const int count = file.table.Count();
  // Records must be packed from slot 1; every slot past Count must be empty.
  for (int slot = 1; slot <= count; ++slot) {
    const PlayerRecord& r = file.table.Slot(slot);
    EXPECT_FALSE(r.Name.empty());
    for (const std::string* text : {&r.Name, &r.Alias, &r.LastDate, &r.SoundMode}) {
      EXPECT_TRUE(Clean(*text)) << *text;
    }
  }
  for (int slot = count + 1; slot <= kPlayerSlots; ++slot) {
    EXPECT_TRUE(file.table.Slot(slot).Empty());
  }
  SortRankOrder(file.table);
  // A fixed date stands in when none was read, because the reader would take the first record as
  // the date line.
  const std::string written = PlayerFileText(file.has_date ? file.date : "12-10-1994", file.table);
  const PlayerFile again = ParsePlayerFile(written);
  EXPECT_EQ(again.table.Count(), count);
  // A copy of the reread table is sorted the same way as before the first write, so both texts use
  // the same rank order; equal texts mean a second write-read cycle changes nothing.
  EXPECT_EQ(PlayerFileText(again.date,
                           [&] {
                             PlayerTable t = again.table;
                             SortRankOrder(t);
                             return t;
                           }()),
            written);
}

TEST(PlayerFile, DamagedFilesReadSafelyOrFail) {
  using namespace std::string_literals;
  // The "s" literal keeps the embedded NUL bytes. The last input holds 103 records across a blank
  // line, so it must cross the 100-record limit.
  const std::vector<std::string> damaged = {
      "\r\n",
      "\r\n\r\n",
      ",,,,,,,\r\n",
      "12-01-1994",
      "12-01-1994\r\nA",
      "12-01-1994\r\nA,B,C,D,E,F,G",
      "12-01-1994\r\nA,B, 99999999999, 1e40, -1e40,X,Y\r\n",
      "12-01-1994\r\nA,B,-5,nan,inf,X,Y\r\n",
      "12-01-1994\r\n\"Q,UOTED\" tail,B, 1, 1, 1,X,Y\r\n",
      "12-01-1994\r\n\"UNENDED, 1, 1",
      "12-01-1994\nA,B, 1, 1, 1,X,Y\nC,D, 2, 2, 2,X,Y\n",
      "12-01-1994\rA,B, 1, 1, 1,X,Y\rC,D, 2, 2, 2,X,Y\r",
      "12-01-1994\r\nA,B, 1, 1, 1,X,Y,EXTRA,FIELDS\r\n",
      "12-01-1994\r\nA\0B,C\0, 1, 1, 1,X,Y\r\n"s,
      "12-01-1994\r\nA,B, 1, 1, 1,X,Y\r\n\x1a garbage",
      "  \r\n",
      FileOf(100) + "\r\n" + FileOf(3),
  };
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    ExpectReadsSafely(bytes);
  }
}

TEST(PlayerFile, RandomlyDamagedFilesReadSafelyOrFail) {
  const std::string good =
      "12-01-1994\r\nJANE DOE,LUCKY JANE, 25300, 212, 15,12-10-1994,Y\r\n"
      "BOB,BOB, 0, 3, 0,12-09-1994,N\r\n";
  const std::string alphabet(
      ",\"\r\n\t \x1a\x1b"
      "0-9E.");
  // The fixed seed makes the 3000 rounds repeat exactly from run to run.
  std::mt19937 random(1994);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    // One to six changes per round. A change replaces a byte with one from the alphabet of
    // separators and number characters, erases 1 to 8 bytes, or inserts any byte from 0 to 255.
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
      const std::size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0:
          bytes[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          bytes.erase(at, 1 + random() % 8);
          break;
        default:
          bytes.insert(at, 1, static_cast<char>(random() % 256));
          break;
      }
    }
    SCOPED_TRACE(::testing::PrintToString(bytes));
    ExpectReadsSafely(bytes);
    // Stops at the first failing round so one fault does not repeat through the remaining rounds.
    if (::testing::Test::HasFailure()) break;
  }
}

// Traced: a lone CR or LF ends a line just as CR LF does, a last line without an end gets CR LF,
// 0x1A drops everything after it, and empty input stays empty.
TEST(PlayerFile, CopiedTextEndsEveryLineWithCrLf) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"ONE", "ONE\r\n"},
      {"ONE\r\nTWO\r\n", "ONE\r\nTWO\r\n"},
      {"ONE\rTWO", "ONE\r\nTWO\r\n"},
      {"ONE\r\n\r\nTWO", "ONE\r\n\r\nTWO\r\n"},
      {"ONE\r\n\x1aJUNK", "ONE\r\n"},
      {"ONE\nTWO\n", "ONE\r\nTWO\r\n"},
      {"ONE\n\nTWO\r\n\n", "ONE\r\n\r\nTWO\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CopiedText(c.in), c.out) << c.in;
}

// Traced: "1-5-1995" gives month 1 and " 7-04-1995" month 7. "123" gives month 12 but year 0 for
// want of a second dash, and "12-10-19941" reads only 1994.
TEST(PlayerFile, MonthIsTheNumberTheFirstTwoCharactersSpellAndYearTheOneAfterTheSecondDash) {
  struct {
    const char* date;
    int month;
    int year;
  } cases[] = {{"12-10-1994", 12, 1994}, {"01-31-1995", 1, 1995}, {"1-5-1995", 1, 1995},
               {" 7-04-1995", 7, 1995},  {"JANE DOE", 0, 0},      {"", 0, 0},
               {"123", 12, 0},           {"12-10-", 12, 0},       {"12-10-19941", 12, 1994}};
  for (const auto& c : cases) {
    EXPECT_EQ(MonthOf(c.date), c.month) << c.date;
    EXPECT_EQ(YearOf(c.date), c.year) << c.date;
  }
}

// Tied players do not come out in slot order: in the third case the 1000s rank 1, 5, 3 and the 0s
// 4, 2. SortRankOrder must give this exact order, which a stable sort would not.
TEST(Ranking, TiesEndInTheOrderOfTheGamesOwnSort) {
  struct {
    std::vector<std::int32_t> money;  // of slots 1, 2, 3 …
    std::vector<int> ranked;          // the slots, richest first
  } cases[] = {
      {{500, 700, 700}, {2, 3, 1}},
      {{700, 500, 700, 900}, {4, 3, 1, 2}},
      {{1000, 0, 1000, 0, 1000}, {1, 5, 3, 4, 2}},
  };
  for (const auto& c : cases) {
    PlayerTable table;
    for (std::size_t i = 0; i < c.money.size(); ++i) {
      table.Slots[i] = Record("P" + std::to_string(i + 1), "A", c.money[i], 1, 0, "", "Y");
    }
    SortRankOrder(table);
    // Only as many ranks as the case names are compared; the RankOrder entries for empty slots are
    // not checked.
    const std::vector<int> ranked(table.RankOrder.begin(),
                                  table.RankOrder.begin() + static_cast<long>(c.ranked.size()));
    EXPECT_EQ(ranked, c.ranked);
  }
}

}  // namespace
}  // namespace corvreel
