#include "records/player_file.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/failure.h"
#include "records/sanitise.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr char kEndOfFile = '\x1a';
constexpr const char* kPlayerFileName = "Player.$$$";

// Reads the player file field by field with the game's one reading rule: leading blanks are
// skipped, a field runs to the next comma or line end, TAB on the way is dropped, and the
// separator (with an LF right after a CR) is used up. A line ends at CR, CR LF or LF alone: a
// file saved by a Linux editor reads as the game's own.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find(kEndOfFile))) {}

  bool AtEnd() const { return at_ >= bytes_.size(); }

  // Whether the field read last ended a line (rather than at a comma or the end of the file).
  bool EndedLine() const { return ended_line_; }

  // The next field, TAB left out; the view lasts until the next field is read.
  std::string_view Text() {
    while (!AtEnd() && bytes_[at_] == ' ') ++at_;
    if (AtEnd()) {
      throw Failure(code::kInputPastEnd, kPlayerFileName,
                    "Player.$$$ ends in the middle of a record");
    }
    std::string_view field;
    if (bytes_[at_] == '"') {
      // The writer never starts a field with a double quote; a hand-edited file might.
      ++at_;
      field = TakeUntil([](char c) { return c == '"'; });
      if (!AtEnd()) ++at_;
      while (!AtEnd() && !IsSeparator(bytes_[at_])) ++at_;
    } else {
      field = TakeUntil(IsSeparator);
    }
    ended_line_ = !AtEnd() && bytes_[at_] != ',';
    if (!AtEnd() && bytes_[at_++] == '\r' && !AtEnd() && bytes_[at_] == '\n') ++at_;
    return field;
  }

  // The next text field, made safe.
  std::string SafeText() { return SanitiseName(Text()); }

  // The value of the next field. Numbers as the writer makes them, digits with at most a minus
  // sign, are read here directly to the value ReadNumber gives them; anything else goes through
  // ReadNumber.
  double Number() {
    const std::string_view field = Text();
    const bool negative = !field.empty() && field.front() == '-';
    const std::string_view digits = field.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > kExactDigits || !AllDigits(digits)) {
      return ReadNumber(field);
    }
    double value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return negative ? -value : value;
  }

 private:
  // Whole numbers of up to 15 digits are exact in a double at every step of the reading.
  static constexpr std::size_t kExactDigits = 15;

  static bool IsSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }
  static bool IsDropped(char c) { return c == '\t'; }

  static bool AllDigits(std::string_view text) {
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  }

  // The bytes up to the stop, TAB left out. Nearly every field holds none, and is handed out as
  // a slice of the file without a copy.
  template <typename Stop>
  std::string_view TakeUntil(Stop stop) {
    const std::size_t start = at_;
    bool has_dropped = false;
    while (!AtEnd() && !stop(bytes_[at_])) has_dropped |= IsDropped(bytes_[at_++]);
    const std::string_view taken = bytes_.substr(start, at_ - start);
    if (!has_dropped) return taken;
    kept_.clear();
    for (const char c : taken) {
      if (!IsDropped(c)) kept_ += c;
    }
    return kept_;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::string kept_;  // the last field that had a TAB in it, without it
  bool ended_line_ = false;
};

// Money as the game holds it: whole dollars in 32 bits, halves rounded to even. The game never
// lets money fall below 0, so a debt can only come from a hand-edited file and reads as 0 (a
// caller with less would find every bank answer too much); a number too large is held at the
// largest amount.
std::int32_t MoneyFrom(double value) {
  if (std::isnan(value)) return 0;
  const double whole = RoundHalfEven(value);
  if (whole >= std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return whole > 0 ? static_cast<std::int32_t>(whole) : 0;
}

// A spin counter. Below 0 it would hand out extra spins today; it reads as 0, and so does a
// damaged file's number too large for one.
float CounterFrom(double value) {
  if (!std::isfinite(value) || value <= 0 || value > std::numeric_limits<float>::max()) return 0;
  return static_cast<float>(value);
}

// The widest number NumberText writes: a sign or blank and 15 digits.
constexpr std::size_t kNumberRoom = 16;

// Room in a record line besides its texts: six commas, three numbers and the line end.
constexpr std::size_t kRecordLineRoom = 6 + 3 * kNumberRoom + kLineEnd.size();

// Room for the whole player file as PlayerFileText makes it, so that it is gathered in one piece
// (sanitising never makes a text longer).
std::size_t PlayerFileRoom(std::string_view file_date, const PlayerTable& players) {
  std::size_t room = file_date.size() + kLineEnd.size();
  for (const PlayerRecord& record : players.Slots) {
    room += record.Name.size() + record.Alias.size() + record.LastDate.size() +
            record.SoundMode.size() + kRecordLineRoom;
  }
  return room;
}

// One record as a line of the file, CR LF included, added to the end of `text`.
void AppendRecordLine(std::string& text, const PlayerRecord& record) {
  AppendSanitised(text, record.Name);
  text += ',';
  AppendSanitised(text, record.Alias);
  text += ',';
  text += NumberText(record.Money);
  text += ',';
  text += NumberText(record.SpinsTotal);
  text += ',';
  text += NumberText(record.SpinsToday);
  text += ',';
  AppendSanitised(text, record.LastDate);
  text += ',';
  AppendSanitised(text, record.SoundMode);
  text += kLineEnd;
}

}  // namespace

PlayerFile ParsePlayerFile(std::string_view bytes) {
  PlayerFile file;
  FieldReader reader(bytes);
  if (reader.AtEnd()) return file;
  file.has_date = true;
  file.date = reader.SafeText();
  int slot = 0;
  while (!reader.AtEnd()) {
    const std::string_view name = reader.Text();
    // A blank line among the records is passed over: the records after it are players too.
    if (name.empty() && reader.EndedLine()) continue;
    PlayerRecord record;
    record.Name = SanitiseName(name);
    record.Alias = reader.SafeText();
    record.Money = MoneyFrom(reader.Number());
    record.SpinsTotal = CounterFrom(reader.Number());
    record.SpinsToday = CounterFrom(reader.Number());
    record.LastDate = reader.SafeText();
    record.SoundMode = reader.SafeText();
    if (record.Name.empty()) continue;
    if (slot == kPlayerSlots) {
      throw Failure(code::kOutOfRange, kPlayerFileName,
                    "Player.$$$ holds more than 100 players; the game keeps 100");
    }
    file.table.Slot(++slot) = std::move(record);
  }
  return file;
}

std::optional<std::string> ReadFileDate(std::string_view bytes) {
  FieldReader reader(bytes);
  if (reader.AtEnd()) return std::nullopt;
  return reader.SafeText();
}

std::string RecordLine(const PlayerRecord& record) {
  std::string line;
  AppendRecordLine(line, record);
  return line;
}

std::string PlayerFileText(std::string_view file_date, const PlayerTable& players) {
  std::string text;
  text.reserve(PlayerFileRoom(file_date, players));
  AppendSanitised(text, file_date);
  text += kLineEnd;
  for (const std::int16_t slot : players.RankOrder) {
    if (slot < 1 || slot > kPlayerSlots) continue;
    const PlayerRecord& record = players.Slot(slot);
    if (!SanitisesToNothing(record.Name)) AppendRecordLine(text, record);
  }
  return text;
}

std::string CopiedText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kEndOfFile));
  std::string copy;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    copy.append(bytes.substr(at, end - at));
    copy.append(kLineEnd);
    at = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return copy;
}

namespace {

// The number that the digits at the start of `text` spell, 0 when there are none.
int LeadingNumber(std::string_view text) {
  int number = 0;
  for (std::size_t at = 0; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    number = number * 10 + (text[at] - '0');
  }
  return number;
}

}  // namespace

int MonthOf(std::string_view date) {
  date = date.substr(0, 2);
  return LeadingNumber(date.substr(std::min(date.find_first_not_of(' '), date.size())));
}

int YearOf(std::string_view date) {
  const std::size_t first = date.find('-');
  const std::size_t second = first == std::string_view::npos ? first : date.find('-', first + 1);
  if (second == std::string_view::npos) return 0;
  return LeadingNumber(date.substr(second + 1, 4));
}

}  // namespace corvreel
