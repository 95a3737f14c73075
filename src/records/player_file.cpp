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
constexpr std::string_view kLineEnd = "\r\n";
constexpr const char* kPlayerFileName = "Player.$$$";

// Reads the player file field by field with the game's one reading rule: leading blanks are
// skipped, a field runs to the next comma or CR, LF and TAB on the way are dropped, and the
// separator (with an LF right after a CR) is used up.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find(kEndOfFile))) {}

  bool AtEnd() const { return at_ >= bytes_.size(); }

  std::string Text() {
    while (!AtEnd() && bytes_[at_] == ' ') ++at_;
    if (AtEnd()) {
      throw Failure(code::kInputPastEnd, kPlayerFileName,
                    "Player.$$$ ends in the middle of a record");
    }
    std::string field;
    if (bytes_[at_] == '"') {
      // The writer never starts a field with a double quote; a hand-edited file might.
      ++at_;
      TakeUntil([](char c) { return c == '"'; }, field);
      if (!AtEnd()) ++at_;
      std::string ignored;
      TakeUntil(IsSeparator, ignored);
    } else {
      TakeUntil(IsSeparator, field);
    }
    if (!AtEnd() && bytes_[at_++] == '\r' && !AtEnd() && bytes_[at_] == '\n') ++at_;
    return field;
  }

  double Number() { return ReadNumber(Text()); }

 private:
  static bool IsSeparator(char c) { return c == ',' || c == '\r'; }

  template <typename Stop>
  void TakeUntil(Stop stop, std::string& field) {
    while (!AtEnd() && !stop(bytes_[at_])) {
      const char c = bytes_[at_++];
      if (c != '\n' && c != '\t') field += c;
    }
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Money as the game holds it: whole dollars in 32 bits, halves rounded to even. A number out of
// that range can only come from a damaged file and is held at the nearest end of it.
std::int32_t MoneyFrom(double value) {
  if (std::isnan(value)) return 0;
  const double whole = RoundHalfEven(value);
  if (whole >= std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (whole <= std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(whole);
}

// A spin counter; a damaged file's number too large for one counts as none.
float CounterFrom(double value) {
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return 0;
  return static_cast<float>(value);
}

}  // namespace

PlayerFile ParsePlayerFile(std::string_view bytes) {
  PlayerFile file;
  FieldReader reader(bytes);
  if (reader.AtEnd()) return file;
  file.has_date = true;
  file.date = SanitiseName(reader.Text());
  int slot = 0;
  while (!reader.AtEnd()) {
    const std::string name = reader.Text();
    if (name.empty()) break;
    PlayerRecord record;
    record.Name = SanitiseName(name);
    record.Alias = SanitiseName(reader.Text());
    record.Money = MoneyFrom(reader.Number());
    record.SpinsTotal = CounterFrom(reader.Number());
    record.SpinsToday = CounterFrom(reader.Number());
    record.LastDate = SanitiseName(reader.Text());
    record.SoundMode = SanitiseName(reader.Text());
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
  return SanitiseName(reader.Text());
}

std::string RecordLine(const PlayerRecord& record) {
  return SanitiseName(record.Name) + "," + SanitiseName(record.Alias) + "," +
         NumberText(record.Money) + "," + NumberText(record.SpinsTotal) + "," +
         NumberText(record.SpinsToday) + "," + SanitiseName(record.LastDate) + "," +
         SanitiseName(record.SoundMode) + std::string(kLineEnd);
}

std::string PlayerFileText(std::string_view file_date, const PlayerTable& players) {
  std::string text = SanitiseName(file_date) + std::string(kLineEnd);
  for (const std::int16_t slot : players.RankOrder) {
    if (slot < 1 || slot > kPlayerSlots) continue;
    const PlayerRecord& record = players.Slot(slot);
    if (!SanitiseName(record.Name).empty()) text += RecordLine(record);
  }
  return text;
}

std::string CopiedText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kEndOfFile));
  std::string copy;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\r', at);
    if (end == std::string_view::npos) end = bytes.size();
    copy.append(bytes.substr(at, end - at));
    copy.append(kLineEnd);
    at = end + 1;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return copy;
}

int MonthOf(std::string_view date) {
  date = date.substr(0, 2);
  std::size_t at = 0;
  while (at < date.size() && date[at] == ' ') ++at;
  int month = 0;
  while (at < date.size() && date[at] >= '0' && date[at] <= '9')
    month = month * 10 + (date[at++] - '0');
  return month;
}

}  // namespace corvreel
