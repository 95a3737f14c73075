/*
 * Builds and reads league packets. A packet is a fixed-order text body of header, league, board,
 * month, sequence and row lines, each ended by LF, then one "sig" line holding the hex signature
 * of exactly that body. ReadPacket parses, finds the board among the members and verifies with its
 * key; ReadPacketOnTrust skips only the verify. MonthOfDate and MonthAfter produce the "YYYY-MM"
 * form that IsMonth accepts.
 */
#include "league/packet.h"

#include <cstdio>

#include "records/sanitise.h"

namespace corvreel::league {
namespace {

constexpr std::string_view kHeader = "CORVREEL-LEAGUE 1";
constexpr std::string_view kSignatureWord = "sig ";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Decimal digits only, no sign and no leading zero (other than "0"), at most `largest`.
std::optional<std::uint64_t> Number(std::string_view text, std::uint64_t largest) {
  // More than 19 digits is refused before any arithmetic; 19 nines still lie below UINT64_MAX, so
  // the loop cannot wrap and the `largest` check sees the true value.
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > largest) return std::nullopt;
  return value;
}

bool IsMonth(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return false;
  // Digits 0-3 are the year and 5-6 the month; a year of 0000 passes, a month of 00 or 13 does
  // not.
  for (const std::size_t at : {0, 1, 2, 3, 5, 6}) {
    if (!IsDigit(text[at])) return false;
  }
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  return month >= 1 && month <= 12;
}

// The packet's lines, read one at a time: each must end with LF.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // The next line when it starts with `word` and a blank: the rest of it.
  std::optional<std::string_view> Take(std::string_view word) {
    const std::size_t end = text_.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text_.substr(0, end);
    if (!line.starts_with(word) || line.size() <= word.size() || line[word.size()] != ' ') {
      return std::nullopt;
    }
    text_.remove_prefix(end + 1);
    return line.substr(word.size() + 1);
  }
  // Only peeks, without needing the LF, so that Parse can tell whether another row follows.
  bool Next(std::string_view word) const { return text_.starts_with(std::string(word) + " "); }
  bool Done() const { return text_.empty(); }

 private:
  std::string_view text_;
};

// The exact text that is signed, with rows in the order given and each alias cut to
// kMaxAliasBytes, as Parse cuts a received one.
std::string Body(const Packet& packet) {
  std::string body = std::string(kHeader) + "\n";
  body += "league " + packet.league + "\n";
  body += "board " + AddressText(packet.board) + "\n";
  body += "month " + packet.month + "\n";
  body += "sequence " + std::to_string(packet.sequence) + "\n";
  for (const StandingRow& row : packet.rows) {
    body += "row " + std::to_string(row.money) + " " + std::to_string(row.spins) + " " +
            SanitiseName(row.alias).substr(0, kMaxAliasBytes) + "\n";
  }
  return body;
}

PacketRead Fault(std::string what) {
  return {std::nullopt, std::move(what)};
}

// A packet's fields, its signed body and its signature, none of it checked against a key yet.
struct Parsed {
  PacketRead read;
  // A view into the bytes given to Parse, so those bytes must outlive this Parsed.
  std::string_view body;
  std::string signature;
  Parsed(PacketRead fault) : read(std::move(fault)) {}  // NOLINT: a fault converts
  Parsed(Packet packet, std::string_view signed_body, std::string signature_bytes)
      : read{std::move(packet), ""}, body(signed_body), signature(std::move(signature_bytes)) {}
};

Parsed Parse(std::string_view bytes) {
  if (bytes.size() > kMaxPacketBytes) return Fault("larger than a packet can be");
  // The last "\nsig " marks the signature. The body keeps that LF, so it ends as every body Body
  // builds does.
  const std::size_t signature_at = bytes.rfind("\nsig ");
  if (signature_at == std::string_view::npos) return Fault("cut short: no signature");
  const std::string_view body = bytes.substr(0, signature_at + 1);
  if (!body.starts_with(std::string(kHeader) + "\n")) return Fault("not a league packet");

  Packet packet;
  Lines lines(body.substr(kHeader.size() + 1));
  const auto league = lines.Take("league");
  const auto board = lines.Take("board");
  const auto month = lines.Take("month");
  const auto sequence = lines.Take("sequence");
  // All four headings must be there and in this order; one that is absent or out of place faults.
  if (!league || !board || !month || !sequence) return Fault("malformed: a heading is missing");
  packet.league = std::string(*league);
  // A name that sanitising would change, or one over kMaxNameBytes, is refused rather than
  // cleaned.
  if (SanitiseName(packet.league) != packet.league || packet.league.size() > kMaxNameBytes) {
    return Fault("malformed: the league's name");
  }
  const auto address = ParseAddress(*board);
  if (!address) return Fault("malformed: the board's address");
  packet.board = *address;
  if (!IsMonth(*month)) return Fault("malformed: the month");
  packet.month = std::string(*month);
  const auto number = Number(*sequence, UINT64_MAX / 10);
  if (!number) return Fault("malformed: the sequence number");
  packet.sequence = *number;

  while (lines.Next("row")) {
    // Checked before the row is taken, so the packet faults on the row after the kMaxRows-th.
    if (packet.rows.size() == kMaxRows) return Fault("more than ten rows");
    std::string_view row = *lines.Take("row");
    const std::size_t money_end = row.find(' ');
    // spins_end stays npos when there is no first blank, so one check covers a missing separator.
    // The alias is all that follows the second blank and may be empty.
    const std::size_t spins_end =
        money_end == std::string_view::npos ? money_end : row.find(' ', money_end + 1);
    if (spins_end == std::string_view::npos) return Fault("malformed: a row");
    const auto money = Number(row.substr(0, money_end), INT32_MAX);
    const auto spins = Number(row.substr(money_end + 1, spins_end - money_end - 1), kMaxSpins);
    const std::string_view alias = row.substr(spins_end + 1);
    if (!money || !spins) return Fault("malformed: a row");
    // An alias longer than a board keeps is cut as a local one is, after its escapes go whole.
    StandingRow standing;
    // Both casts stay in range: money was capped at INT32_MAX and spins at kMaxSpins.
    standing.money = static_cast<std::int32_t>(*money);
    standing.spins = static_cast<std::int64_t>(*spins);
    standing.alias = SanitiseName(SanitiseName(WithoutEscapes(alias)).substr(0, kMaxAliasBytes));
    packet.rows.push_back(std::move(standing));
  }
  // Nothing may stand between the last row and the signature.
  if (!lines.Done()) return Fault("malformed: a line that is no row");

  const std::string_view signature_line = bytes.substr(signature_at + 1);
  // The final LF is required and left out of the hex, which is decoded against kSignatureBytes.
  if (!signature_line.ends_with('\n')) return Fault("cut short: the signature");
  const auto signature =
      FromHex(signature_line.substr(kSignatureWord.size(),
                                    signature_line.size() - kSignatureWord.size() - 1),
              kSignatureBytes);
  if (!signature) return Fault("malformed: the signature");
  return {std::move(packet), body, std::move(*signature)};
}

const Member* MemberOf(const std::vector<Member>& members, const FtnAddress& board) {
  for (const Member& each : members) {
    if (each.address == board) return &each;
  }
  return nullptr;
}

}  // namespace

std::string SignedPacket(const Packet& packet, const SecretSeed& seed) {
  const std::string body = Body(packet);
  return body + std::string(kSignatureWord) + HexText(Sign(body, seed)) + "\n";
}

PacketRead ReadPacket(std::string_view bytes, const std::vector<Member>& members) {
  Parsed parsed = Parse(bytes);
  // A parse fault passes through as it is; only a parsed packet reaches the member and signature
  // checks.
  if (!parsed.read.packet) return std::move(parsed.read);
  const Member* member = MemberOf(members, parsed.read.packet->board);
  if (!member) return Fault("unknown board " + AddressText(parsed.read.packet->board));
  if (!Verify(parsed.body, parsed.signature, member->key)) return Fault("bad signature");
  return std::move(parsed.read);
}

PacketRead ReadPacketOnTrust(std::string_view bytes, const std::vector<Member>& members) {
  Parsed parsed = Parse(bytes);
  if (!parsed.read.packet) return std::move(parsed.read);
  if (!MemberOf(members, parsed.read.packet->board)) {
    return Fault("unknown board " + AddressText(parsed.read.packet->board));
  }
  return std::move(parsed.read);
}

// Turns "MM-DD-YYYY" into "YYYY-MM", or "" when the shape or the month is wrong; the day is not
// checked.
std::string MonthOfDate(std::string_view date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return "";
  const std::string month = std::string(date.substr(6, 4)) + "-" + std::string(date.substr(0, 2));
  return IsMonth(month) ? month : "";
}

std::string MonthAfter(std::string_view month, int months) {
  if (!IsMonth(month)) return "";
  int year = 0;
  for (const char c : month.substr(0, 4)) year = year * 10 + (c - '0');
  // Counts months from year 0, starting at 0. For YYYY-12 plus one the index is YYYY*12 + 12,
  // which prints as the next year's -01; a negative `months` goes back the same way.
  const int index = year * 12 + (month[5] - '0') * 10 + (month[6] - '0') - 1 + months;
  // Only years 0000 to 9999 pass, so the text always fits eight bytes with its terminator.
  if (index < 0 || index >= 10000 * 12) return "";
  char text[8];
  std::snprintf(text, sizeof text, "%04d-%02d", index / 12, index % 12 + 1);
  return text;
}

}  // namespace corvreel::league
